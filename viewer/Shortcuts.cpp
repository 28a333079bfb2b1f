#include "viewer/Shortcuts.h"

#include <array>

namespace kestrow::viewer {

namespace {

// No shortcut takes E, D or W: they open the File, Device and View menus with MOD.
const std::array<Shortcut, 25> table = {{
    {Qt::Key_H, Chord::modifier, "H", "Home", SimButton::home, Fits::phones},
    {Qt::Key_H, Chord::modifier, "H", "Crown press", SimButton::crown, Fits::watches},
    {Qt::Key_L, Chord::modifier, "L", "Lock (power button)", SimButton::power, Fits::phones},
    {Qt::Key_L, Chord::modifier, "L", "Side button", SimButton::side, Fits::watches},
    {Qt::Key_Up, Chord::modifier, "Up", "Volume up", SimButton::volumeUp, Fits::phones},
    {Qt::Key_Down, Chord::modifier, "Down", "Volume down", SimButton::volumeDown, Fits::phones},
    {Qt::Key_A, Chord::modifier, "A", "Action button", SimButton::action, Fits::phones},
    {Qt::Key_C, Chord::modifier, "C", "Camera button", SimButton::camera, Fits::phones},
    {Qt::Key_Left, Chord::modifier, "Left", "Rotate left", WindowCommand::rotateLeft, Fits::phones},
    {Qt::Key_Right, Chord::modifier, "Right", "Rotate right", WindowCommand::rotateRight,
     Fits::phones},
    {Qt::Key_F, Chord::modifier, "F", "Fit to the window", SizeMode::fit},
    {Qt::Key_1, Chord::modifier, "1", "One picture pixel per screen pixel", SizeMode::actual},
    {Qt::Key_I, Chord::modifier, "I", "True physical size", SizeMode::physical},
    {Qt::Key_F11, Chord::bare, "F11", "Full screen on or off", WindowCommand::fullScreen},
    {Qt::Key_Return, Chord::modifier, "Return", "Full screen on or off", WindowCommand::fullScreen},
    {Qt::Key_Escape, Chord::bare, "Esc", "Leave full screen", WindowCommand::leaveFullScreen},
    {Qt::Key_T, Chord::modifier, "T", "Always on top on or off", WindowCommand::alwaysOnTop},
    {Qt::Key_S, Chord::modifier, "S", "Statistics on or off", WindowCommand::statistics},
    {Qt::Key_P, Chord::modifier, "P", "Screenshot to a PNG file", WindowCommand::screenshot},
    {Qt::Key_R, Chord::modifier, "R", "Record the stream on or off", WindowCommand::record},
    {Qt::Key_N, Chord::modifier, "N", "Reconnect", WindowCommand::reconnect},
    {Qt::Key_V, Chord::modifier, "V", "Send the clipboard to the device",
     WindowCommand::sendClipboard},
    {Qt::Key_Question, Chord::modifier, "?", "This help on or off", WindowCommand::help},
    {Qt::Key_W, Chord::control, "W", "Close the window", WindowCommand::close},
    {Qt::Key_Q, Chord::control, "Q", "Quit", WindowCommand::quit},
}};

Qt::KeyboardModifiers modifiersOf(Chord chord, ShortcutModifier modifier) {
    switch (chord) {
        case Chord::modifier:
            return qtModifierOf(modifier);
        case Chord::control:
            return Qt::ControlModifier;
        case Chord::bare:
            break;
    }
    return Qt::NoModifier;
}

}  // namespace

std::span<const Shortcut> shortcuts() {
    return table;
}

bool fits(const Shortcut& shortcut, DeviceKind kind) {
    switch (shortcut.fits) {
        case Fits::every:
            return true;
        case Fits::phones:
            return kind != DeviceKind::watch;
        case Fits::watches:
            return kind == DeviceKind::watch;
    }
    return false;
}

std::optional<KeyMeaning> meaningOf(int key, Qt::KeyboardModifiers held, ShortcutModifier modifier,
                                    DeviceKind kind) {
    const Qt::KeyboardModifiers chord = chordModifiers(held);
    for (const Shortcut& shortcut : table) {
        if (shortcut.key == key && fits(shortcut, kind) &&
            modifiersOf(shortcut.chord, modifier) == chord)
            return shortcut.meaning;
    }
    return std::nullopt;
}

std::string keyText(const Shortcut& shortcut, ShortcutModifier modifier) {
    switch (shortcut.chord) {
        case Chord::modifier:
            return std::string(labelOf(modifier)) + "+" + std::string(shortcut.keyName);
        case Chord::control:
            return "Ctrl+" + std::string(shortcut.keyName);
        case Chord::bare:
            break;
    }
    return std::string(shortcut.keyName);
}

int keyCombination(const Shortcut& shortcut, ShortcutModifier modifier) {
    return shortcut.key | int(modifiersOf(shortcut.chord, modifier).toInt());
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
