#include "viewer/NotesOverlay.h"

#include <algorithm>

namespace kestrow::viewer {

namespace {

constexpr std::size_t notesKept = 4;

}  // namespace

void NotesOverlay::add(std::string text, Clock::time_point at) {
    kept_.push_back({std::move(text), at});
    if (kept_.size() > notesKept) kept_.pop_front();
}

std::vector<NotesOverlay::Shown> NotesOverlay::shown(Clock::time_point now) const {
    std::vector<Shown> shown;
    for (std::size_t i = 0; i < kept_.size(); ++i) {
        const bool newest = i + 1 == kept_.size();
        const std::chrono::duration<double> faded = now - kept_[i].at - readable;
        const double opacity =
            newest ? 1 : 1 - std::clamp(faded / std::chrono::duration<double>(fading), 0.0, 1.0);
        if (opacity > 0) shown.push_back({kept_[i].text, opacity});
    }
    return shown;
}

std::optional<NotesOverlay::Clock::time_point> NotesOverlay::nextChange(
    Clock::time_point now) const {
    std::optional<Clock::time_point> next;
    // The newest never fades; every other one does until it is gone.
    for (std::size_t i = 0; i + 1 < kept_.size(); ++i) {
        const Clock::time_point fades = kept_[i].at + readable;
        if (now >= fades + fading) continue;
        const Clock::time_point at = std::max(now, fades);
        if (!next || at < *next) next = at;
    }
    return next;
}

std::deque<std::string> NotesOverlay::texts() const {
    std::deque<std::string> texts;
    for (const Note& note : kept_) texts.push_back(note.text);
    return texts;
}

}  // namespace kestrow::viewer
