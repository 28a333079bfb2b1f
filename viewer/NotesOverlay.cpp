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

bool NotesOverlay::changing(Clock::time_point now) const {
    // The newest never fades; every other one does until it is gone.
    return kept_.size() > 1 && now < kept_[kept_.size() - 2].at + readable + fading;
}

std::deque<std::string> NotesOverlay::texts() const {
    std::deque<std::string> texts;
    for (const Note& note : kept_) texts.push_back(note.text);
    return texts;
}

}  // namespace kestrow::viewer
