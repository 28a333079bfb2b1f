#pragma once

#include <chrono>
#include <deque>

namespace kestrow::viewer {

// The glass-to-glass times of the pictures shown in the last 10 s, for the
// statistics panel's graph. On the window's thread.
class LatencyGraph {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds span{10};

    struct Sample {
        double secondsAgo;  // 0 now, up to the span
        double milliseconds;
    };

    void add(double milliseconds, Clock::time_point at);
    // The samples within the span before `now`, the oldest first.
    std::deque<Sample> samples(Clock::time_point now) const;

  private:
    std::deque<std::pair<Clock::time_point, double>> kept_;
};

}  // namespace kestrow::viewer
