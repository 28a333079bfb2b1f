#include "viewer/Shortcuts.h"

#include <Qt>
#include <array>

namespace kestrow::viewer {

namespace {

const std::array<Shortcut, 16> table = {{
    {Qt::Key_H, "H", "Home", SimButton::home},
    {Qt::Key_L, "L", "Lock (power button)", SimButton::power},
    {Qt::Key_Up, "Up", "Volume up", SimButton::volumeUp},
    {Qt::Key_Down, "Down", "Volume down", SimButton::volumeDown},
    {Qt::Key_A, "A", "Action button", SimButton::action},
    {Qt::Key_C, "C", "Camera button", SimButton::camera},
    {Qt::Key_Left, "Left", "Rotate left", WindowCommand::rotateLeft},
    {Qt::Key_Right, "Right", "Rotate right", WindowCommand::rotateRight},
    {Qt::Key_F, "F", "Fit to the window", SizeMode::fit},
    {Qt::Key_1, "1", "One picture pixel per screen pixel", SizeMode::actual},
    {Qt::Key_T, "T", "True physical size", SizeMode::physical},
    {Qt::Key_S, "S", "Statistics on or off", WindowCommand::statistics},
    {Qt::Key_P, "P", "Screenshot to a PNG file", WindowCommand::screenshot},
    {Qt::Key_R, "R", "Reconnect", WindowCommand::reconnect},
    {Qt::Key_Question, "?", "This help on or off", WindowCommand::help},
    {Qt::Key_F1, "F1", "This help on or off", WindowCommand::help},
}};

}  // namespace

std::span<const Shortcut> shortcuts() {
    return table;
}

std::optional<KeyMeaning> meaningOf(int key, bool modified) {
    if (modified) return std::nullopt;
    for (const Shortcut& shortcut : table) {
        if (shortcut.key == key) return shortcut.meaning;
    }
    return std::nullopt;
}

SimOrientation rotated(SimOrientation from, bool left) {
    // Anticlockwise, a quarter at a time: the device's top goes to the left.
    constexpr std::array<SimOrientation, 4> anticlockwise = {
        SimOrientation::portrait, SimOrientation::landscapeLeft, SimOrientation::portraitUpsideDown,
        SimOrientation::landscapeRight};
    std::size_t at = 0;
    while (anticlockwise[at] != from) ++at;
    return anticlockwise[(at + (left ? 1 : 3)) % 4];
}

}  // namespace kestrow::viewer
