#pragma once

#include <Qt>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow::viewer {

// The one modifier the viewer's own shortcuts need, so that every bare key (and
// every Ctrl combination but Ctrl+W and Ctrl+Q) types into the device: Alt, or
// Meta (the Super key).
enum class ShortcutModifier { alt, meta };

// "alt" or "meta", as --shortcut-mod and the settings spell it; nothing for another name.
std::optional<ShortcutModifier> shortcutModifierNamed(std::string_view name);
std::string_view nameOf(ShortcutModifier modifier);
// As a person reads it before a key: "Alt", "Super".
std::string_view labelOf(ShortcutModifier modifier);
Qt::KeyboardModifier qtModifierOf(ShortcutModifier modifier);

// Ctrl, Alt and Meta of those held: Shift and the keypad's flag change no meaning.
Qt::KeyboardModifiers chordModifiers(Qt::KeyboardModifiers held);

}  // namespace kestrow::viewer
