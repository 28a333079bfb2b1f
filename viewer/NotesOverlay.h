#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace kestrow::viewer {

// The notes a stream window shows over its picture (problems, outcomes): each is
// readable for 5 s and then fades out over half a second, except the newest, which
// stays until a newer one comes. The last few are kept, the newest last. On the
// window's thread.
class NotesOverlay {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds readable{5};
    static constexpr std::chrono::milliseconds fading{500};

    struct Shown {
        std::string text;
        double opacity;  // 1 readable, towards 0 fading

        bool operator==(const Shown&) const = default;
    };

    void add(std::string text, Clock::time_point at);
    // What shows at that time, the newest last.
    std::vector<Shown> shown(Clock::time_point now) const;
    // When what shows next changes: `now` while a note fades, the time the next
    // one starts to; nothing when none will.
    std::optional<Clock::time_point> nextChange(Clock::time_point now) const;
    // Every note kept, the newest last.
    std::deque<std::string> texts() const;

  private:
    struct Note {
        std::string text;
        Clock::time_point at;
    };
    std::deque<Note> kept_;
};

}  // namespace kestrow::viewer
