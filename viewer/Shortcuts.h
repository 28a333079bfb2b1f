#pragma once

#include <Qt>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "shared/SimButton.h"
#include "shared/SimOrientation.h"
#include "viewer/DeviceKind.h"
#include "viewer/ShortcutModifier.h"
#include "viewer/ViewGeometry.h"

namespace kestrow::viewer {

// What a stream window does for a key of its own.
enum class WindowCommand {
    rotateLeft,
    rotateRight,
    help,
    statistics,
    screenshot,
    record,  // on or off
    reconnect,
    fullScreen,
    leaveFullScreen,  // only while in full screen; the device's Escape otherwise
    alwaysOnTop,
    sendClipboard,
    close,
    quit,
};

// A key's meaning: a device button held while the key is down, a size mode, or
// a command of the window.
using KeyMeaning = std::variant<SimButton, SizeMode, WindowCommand>;

// How a shortcut's key is held: with the shortcut modifier (MOD), alone, or with Ctrl.
enum class Chord { modifier, bare, control };

// The devices a shortcut is for: a watch has no volume, camera or rotation, and
// its H and L are its crown and side button.
enum class Fits { every, phones, watches };

struct Shortcut {
    int key;  // a Qt::Key
    Chord chord;
    std::string_view keyName;  // as the help overlay shows it, after the chord
    std::string_view does;
    KeyMeaning meaning;
    Fits fits = Fits::every;
};

// Every shortcut of a stream window, in the help overlay's order. A key held with
// another chord than its own is the device's (see KeyboardInput).
std::span<const Shortcut> shortcuts();
bool fits(const Shortcut& shortcut, DeviceKind kind);
std::optional<KeyMeaning> meaningOf(int key, Qt::KeyboardModifiers held, ShortcutModifier modifier,
                                    DeviceKind kind);
// The key with its chord, as a person reads it: "Alt+F", "F11", "Ctrl+W".
std::string keyText(const Shortcut& shortcut, ShortcutModifier modifier);
// The key with its chord's modifiers, as a QKeySequence takes it.
int keyCombination(const Shortcut& shortcut, ShortcutModifier modifier);

// The orientation after turning the device a quarter to the left (anticlockwise)
// or to the right.
SimOrientation rotated(SimOrientation from, bool left);

}  // namespace kestrow::viewer
