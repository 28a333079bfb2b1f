#include <gtest/gtest.h>

#include "viewer/KeyboardInput.h"

namespace kestrow::viewer {
namespace {

using Message = KeyboardInput::Message;

Message key(bool pressed, std::uint8_t modifiers, const std::string& name) {
    return {Kind::key, KeyMessage{pressed, modifiers, 0, name}.encode()};
}

Message text(const std::string& typed) {
    return {Kind::text, TextMessage{typed}.encode()};
}

// What one press sends, and what its release sends after it.
TEST(KeyboardInput, TextTypesKeysPressAndReleaseAndCommandsTakeCtrlOrMeta) {
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers held;
        QString text;
        ShortcutModifier modifier;
        std::vector<Message> pressed;
        std::vector<Message> released;
    };
    const auto alt = ShortcutModifier::alt, meta = ShortcutModifier::meta;
    const Case cases[] = {
        {"a bare letter", Qt::Key_F, Qt::NoModifier, "f", alt, {text("f")}, {}},
        {"a capital", Qt::Key_F, Qt::ShiftModifier, "F", alt, {text("F")}, {}},
        {"beyond ASCII", Qt::Key_unknown, Qt::NoModifier, "é✓", alt, {text("é✓")}, {}},
        {"Return",
         Qt::Key_Return,
         Qt::NoModifier,
         "\r",
         alt,
         {key(true, 0, "Return")},
         {key(false, 0, "Return")}},
        {"Backspace",
         Qt::Key_Backspace,
         Qt::NoModifier,
         "\b",
         alt,
         {key(true, 0, "Backspace")},
         {key(false, 0, "Backspace")}},
        {"Shift+Tab",
         Qt::Key_Backtab,
         Qt::ShiftModifier,
         "",
         alt,
         {key(true, 0x02, "Tab")},
         {key(false, 0x02, "Tab")}},
        {"Page Down",
         Qt::Key_PageDown,
         Qt::NoModifier,
         "",
         alt,
         {key(true, 0, "PageDown")},
         {key(false, 0, "PageDown")}},
        {"F5", Qt::Key_F5, Qt::NoModifier, "", alt, {key(true, 0, "F5")}, {key(false, 0, "F5")}},
        {"Ctrl+A is Command+A",
         Qt::Key_A,
         Qt::ControlModifier,
         "\x01",
         alt,
         {key(true, 0x08, "a")},
         {key(false, 0x08, "a")}},
        {"Ctrl+Shift+Z",
         Qt::Key_Z,
         Qt::ControlModifier | Qt::ShiftModifier,
         "\x1a",
         alt,
         {key(true, 0x0A, "z")},
         {key(false, 0x0A, "z")}},
        {"Meta+C when Alt is MOD",
         Qt::Key_C,
         Qt::MetaModifier,
         "c",
         alt,
         {key(true, 0x08, "c")},
         {key(false, 0x08, "c")}},
        {"Alt+E when Meta is MOD is Option+E",
         Qt::Key_E,
         Qt::AltModifier,
         "e",
         meta,
         {key(true, 0x04, "e")},
         {key(false, 0x04, "e")}},
        {"Ctrl+Left",
         Qt::Key_Left,
         Qt::ControlModifier,
         "",
         alt,
         {key(true, 0x08, "Left")},
         {key(false, 0x08, "Left")}},
        {"MOD+Z is the viewer's", Qt::Key_Z, Qt::AltModifier, "z", alt, {}, {}},
        {"Meta+Return with Meta as MOD", Qt::Key_Return, Qt::MetaModifier, "\r", meta, {}, {}},
        {"a control character alone", Qt::Key_unknown, Qt::NoModifier, "\x07", alt, {}, {}},
        {"a modifier alone", Qt::Key_Shift, Qt::ShiftModifier, "", alt, {}, {}},
    };
    for (const Case& c : cases) {
        KeyboardInput keyboard(c.modifier);
        EXPECT_EQ(keyboard.press(c.key, c.held, c.text), c.pressed) << c.what;
        EXPECT_EQ(keyboard.release(c.key), c.released) << c.what;
        EXPECT_TRUE(keyboard.release(c.key).empty()) << c.what << ": released once";
    }
}

// A key is let go as it was pressed, whatever the modifiers are by then; keys
// still down are let go together.
TEST(KeyboardInput, KeysDownAreLetGoAsTheyWerePressed) {
    KeyboardInput keyboard(ShortcutModifier::alt);
    keyboard.press(Qt::Key_A, Qt::ControlModifier, "\x01");
    keyboard.press(Qt::Key_Down, Qt::NoModifier, "");
    EXPECT_EQ(keyboard.release(Qt::Key_A), std::vector{key(false, 0x08, "a")});
    keyboard.press(Qt::Key_Up, Qt::ShiftModifier, "");
    const std::vector<Message> both = {key(false, 0, "Down"), key(false, 0x02, "Up")};
    auto released = keyboard.releaseAll();
    std::sort(released.begin(), released.end());
    auto expected = both;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(released, expected);
    EXPECT_TRUE(keyboard.releaseAll().empty());
    EXPECT_EQ(keyboard.commit("你好"), std::vector{text("你好")});
}

}  // namespace
}  // namespace kestrow::viewer
