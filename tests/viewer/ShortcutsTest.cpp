#include <gtest/gtest.h>

#include <Qt>
#include <set>
#include <tuple>

#include "viewer/Shortcuts.h"

namespace kestrow::viewer {
namespace {

// A key's meaning with the modifier held, with another one, and bare.
TEST(Shortcuts, TheWindowsKeysNeedTheShortcutModifierAndEveryOtherKeyIsTheDevices) {
    struct Case {
        int key;
        Qt::KeyboardModifiers held;
        ShortcutModifier modifier;
        DeviceKind kind;
        std::optional<KeyMeaning> meaning;
    };
    const Qt::KeyboardModifiers alt = Qt::AltModifier, meta = Qt::MetaModifier,
                                ctrl = Qt::ControlModifier, none = Qt::NoModifier;
    const DeviceKind phone = DeviceKind::phone, watch = DeviceKind::watch;
    const Case cases[] = {
        {Qt::Key_F, alt, ShortcutModifier::alt, phone, SizeMode::fit},
        {Qt::Key_F, none, ShortcutModifier::alt, phone, std::nullopt},  // types "f"
        {Qt::Key_F, meta, ShortcutModifier::alt, phone, std::nullopt},  // Command+F
        {Qt::Key_F, meta, ShortcutModifier::meta, phone, SizeMode::fit},
        {Qt::Key_F, alt, ShortcutModifier::meta, phone, std::nullopt},  // Option+F
        {Qt::Key_F, alt | ctrl, ShortcutModifier::alt, phone, std::nullopt},
        {Qt::Key_Question, alt | Qt::ShiftModifier, ShortcutModifier::alt, phone,
         WindowCommand::help},  // ? is Shift's: Shift changes nothing
        {Qt::Key_1, alt | Qt::KeypadModifier, ShortcutModifier::alt, phone, SizeMode::actual},
        {Qt::Key_I, alt, ShortcutModifier::alt, phone, SizeMode::physical},
        {Qt::Key_T, alt, ShortcutModifier::alt, phone, WindowCommand::alwaysOnTop},
        {Qt::Key_Return, alt, ShortcutModifier::alt, phone, WindowCommand::fullScreen},
        {Qt::Key_F11, none, ShortcutModifier::alt, phone, WindowCommand::fullScreen},
        {Qt::Key_Escape, none, ShortcutModifier::alt, phone, WindowCommand::leaveFullScreen},
        {Qt::Key_V, alt, ShortcutModifier::alt, phone, WindowCommand::sendClipboard},
        {Qt::Key_R, alt, ShortcutModifier::alt, watch, WindowCommand::record},
        {Qt::Key_N, meta, ShortcutModifier::meta, phone, WindowCommand::reconnect},
        {Qt::Key_W, ctrl, ShortcutModifier::alt, phone, WindowCommand::close},
        {Qt::Key_Q, ctrl, ShortcutModifier::meta, phone, WindowCommand::quit},
        {Qt::Key_W, alt, ShortcutModifier::alt, phone, std::nullopt},  // the View menu's
        {Qt::Key_H, alt, ShortcutModifier::alt, phone, SimButton::home},
        {Qt::Key_H, alt, ShortcutModifier::alt, watch, SimButton::crown},
        {Qt::Key_L, alt, ShortcutModifier::alt, watch, SimButton::side},
        {Qt::Key_Up, alt, ShortcutModifier::alt, watch, std::nullopt},  // no volume
        {Qt::Key_Left, alt, ShortcutModifier::alt, watch, std::nullopt},
        {Qt::Key_Left, alt, ShortcutModifier::alt, DeviceKind::foldable, WindowCommand::rotateLeft},
        {Qt::Key_Z, alt, ShortcutModifier::alt, phone, std::nullopt},
    };
    for (const auto& [key, held, modifier, kind, meaning] : cases) {
        EXPECT_EQ(meaningOf(key, held, modifier, kind), meaning)
            << std::hex << key << " held " << held.toInt() << " " << nameOf(modifier);
    }
}

// One meaning per key, chord and device; none on the letters that open the
// menus with the modifier; a help line for each.
TEST(Shortcuts, EachKeyHasOneMeaningForADeviceAndLeavesTheMenusLettersFree) {
    for (DeviceKind kind : {DeviceKind::phone, DeviceKind::watch, DeviceKind::foldable}) {
        std::set<std::pair<int, Chord>> keys;
        for (const Shortcut& shortcut : shortcuts()) {
            EXPECT_FALSE(shortcut.does.empty()) << shortcut.keyName;
            if (!fits(shortcut, kind)) continue;
            EXPECT_TRUE(keys.insert({shortcut.key, shortcut.chord}).second) << shortcut.keyName;
            if (shortcut.chord == Chord::modifier) {
                for (int menu : {Qt::Key_E, Qt::Key_D, Qt::Key_W})
                    EXPECT_NE(shortcut.key, menu) << shortcut.keyName;
            }
        }
    }
}

TEST(Shortcuts, KeysReadWithTheirChord) {
    const auto& all = shortcuts();
    auto find = [&](int key, Chord chord) {
        for (const Shortcut& shortcut : all)
            if (shortcut.key == key && shortcut.chord == chord) return shortcut;
        ADD_FAILURE() << key;
        return all[0];
    };
    const ShortcutModifier alt = ShortcutModifier::alt, meta = ShortcutModifier::meta;
    EXPECT_EQ(keyText(find(Qt::Key_F, Chord::modifier), alt), "Alt+F");
    EXPECT_EQ(keyText(find(Qt::Key_F, Chord::modifier), meta), "Super+F");
    EXPECT_EQ(keyText(find(Qt::Key_F11, Chord::bare), alt), "F11");
    EXPECT_EQ(keyText(find(Qt::Key_W, Chord::control), meta), "Ctrl+W");
    EXPECT_EQ(keyCombination(find(Qt::Key_F, Chord::modifier), meta),
              int(Qt::Key_F) | int(Qt::MetaModifier));
}

TEST(Shortcuts, RotationsGoRoundAQuarterAtATime) {
    using enum SimOrientation;
    EXPECT_EQ(rotated(portrait, true), landscapeLeft);
    EXPECT_EQ(rotated(landscapeLeft, true), portraitUpsideDown);
    EXPECT_EQ(rotated(portraitUpsideDown, true), landscapeRight);
    EXPECT_EQ(rotated(landscapeRight, true), portrait);
    for (SimOrientation from : {portrait, landscapeLeft, portraitUpsideDown, landscapeRight}) {
        EXPECT_EQ(rotated(rotated(from, true), false), from);
    }
}

}  // namespace
}  // namespace kestrow::viewer
