#include "viewer/KeyboardInput.h"

#include <array>
#include <optional>
#include <string_view>

#include "shared/KeyNames.h"

namespace kestrow::viewer {

namespace {

// The modifier bits of a key message: bit i is usage 0xE0 + i.
constexpr std::uint8_t shiftBit = 1 << 1;
constexpr std::uint8_t optionBit = 1 << 2;
constexpr std::uint8_t commandBit = 1 << 3;

struct NamedKey {
    int key;
    std::string_view name;  // as the key message names it
};

constexpr std::array<NamedKey, 27> namedKeys = {{
    {Qt::Key_Return, "Return"}, {Qt::Key_Enter, "Enter"},   {Qt::Key_Tab, "Tab"},
    {Qt::Key_Backtab, "Tab"},   {Qt::Key_Escape, "Escape"}, {Qt::Key_Backspace, "Backspace"},
    {Qt::Key_Delete, "Delete"}, {Qt::Key_Up, "Up"},         {Qt::Key_Down, "Down"},
    {Qt::Key_Left, "Left"},     {Qt::Key_Right, "Right"},   {Qt::Key_Home, "Home"},
    {Qt::Key_End, "End"},       {Qt::Key_PageUp, "PageUp"}, {Qt::Key_PageDown, "PageDown"},
    {Qt::Key_F1, "F1"},         {Qt::Key_F2, "F2"},         {Qt::Key_F3, "F3"},
    {Qt::Key_F4, "F4"},         {Qt::Key_F5, "F5"},         {Qt::Key_F6, "F6"},
    {Qt::Key_F7, "F7"},         {Qt::Key_F8, "F8"},         {Qt::Key_F9, "F9"},
    {Qt::Key_F10, "F10"},       {Qt::Key_F11, "F11"},       {Qt::Key_F12, "F12"},
}};

std::optional<std::string> nameOfKey(int key) {
    for (const NamedKey& named : namedKeys) {
        if (named.key == key) return std::string(named.name);
    }
    return std::nullopt;
}

// A letter or digit, as a combination names it: "a" to "z", "0" to "9".
std::optional<std::string> characterOfKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, char('a' + (key - Qt::Key_A)));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return std::string(1, char('0' + (key - Qt::Key_0)));
    return std::nullopt;
}

// Text a key or an input method gives that types something: no control characters.
bool printable(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control) return false;
    }
    return true;
}

std::vector<KeyboardInput::Message> typed(const QString& text) {
    if (!printable(text)) return {};
    return {{Kind::text, TextMessage{text.toStdString()}.encode()}};
}

}  // namespace

std::vector<KeyboardInput::Message> KeyboardInput::press(int key, Qt::KeyboardModifiers held,
                                                         const QString& text) {
    const Qt::KeyboardModifiers chord = chordModifiers(held);
    if (chord & qtModifierOf(modifier_)) return {};
    std::uint8_t modifiers = held & Qt::ShiftModifier ? shiftBit : 0;
    if (chord & Qt::AltModifier) modifiers |= optionBit;
    if (chord & (Qt::ControlModifier | Qt::MetaModifier)) modifiers |= commandBit;
    std::optional<std::string> name = nameOfKey(key);
    if (!name && (modifiers & (optionBit | commandBit))) name = characterOfKey(key);
    if (!name) return typed(text);
    const KeyMessage pressed{true, modifiers, *keyUsageOf(*name), *name};
    down_[key] = pressed;
    return {{Kind::key, pressed.encode()}};
}

std::vector<KeyboardInput::Message> KeyboardInput::release(int key) {
    auto found = down_.find(key);
    if (found == down_.end()) return {};
    KeyMessage released = found->second;
    released.pressed = false;
    down_.erase(found);
    return {{Kind::key, released.encode()}};
}

std::vector<KeyboardInput::Message> KeyboardInput::commit(const QString& text) {
    return typed(text);
}

std::vector<KeyboardInput::Message> KeyboardInput::releaseAll() {
    std::vector<Message> messages;
    while (!down_.empty()) {
        auto released = release(down_.begin()->first);
        messages.insert(messages.end(), released.begin(), released.end());
    }
    return messages;
}

}  // namespace kestrow::viewer
