#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "shared/SimButton.h"
#include "shared/SimOrientation.h"
#include "viewer/ViewGeometry.h"

namespace kestrow::viewer {

// What a stream window does for a key of its own.
enum class WindowCommand { rotateLeft, rotateRight, help, statistics, screenshot, reconnect };

// A key's meaning: a device button held while the key is down, a size mode, or
// a command of the window.
using KeyMeaning = std::variant<SimButton, SizeMode, WindowCommand>;

struct Shortcut {
    int key;                   // a Qt::Key
    std::string_view keyName;  // as the help overlay shows it
    std::string_view does;
    KeyMeaning meaning;
};

// Every shortcut of a stream window, in the help overlay's order. Keys work
// without modifiers; one held with Ctrl, Alt or Meta is the desktop's.
std::span<const Shortcut> shortcuts();
std::optional<KeyMeaning> meaningOf(int key, bool modified);

// The orientation after turning the device a quarter to the left (anticlockwise)
// or to the right.
SimOrientation rotated(SimOrientation from, bool left);

}  // namespace kestrow::viewer
