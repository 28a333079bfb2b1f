#pragma once

#include <QSize>

#include <chrono>
#include <optional>
#include <string>

class QPainter;

namespace kestrow::viewer {

// What a stream's picture shows while it is recorded: a red dot and the time
// recorded so far ("0:07", "1:02:03"), in its top right corner; before the
// recording's first key frame, "waiting for a key frame". GUI thread.
class RecordingBadge {
  public:
    using Clock = std::chrono::steady_clock;

    void waiting();
    void started(Clock::time_point since);
    void stopped();
    bool shown() const { return shown_; }

    std::string text(Clock::time_point now) const;
    void paint(QPainter& painter, QSize area) const;

  private:
    bool shown_ = false;
    std::optional<Clock::time_point> since_;
};

}  // namespace kestrow::viewer
