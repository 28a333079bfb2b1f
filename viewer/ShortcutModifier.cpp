#include "viewer/ShortcutModifier.h"

namespace kestrow::viewer {

std::optional<ShortcutModifier> shortcutModifierNamed(std::string_view name) {
    if (name == "alt") return ShortcutModifier::alt;
    if (name == "meta") return ShortcutModifier::meta;
    return std::nullopt;
}

std::string_view nameOf(ShortcutModifier modifier) {
    return modifier == ShortcutModifier::alt ? "alt" : "meta";
}

std::string_view labelOf(ShortcutModifier modifier) {
    return modifier == ShortcutModifier::alt ? "Alt" : "Super";
}

Qt::KeyboardModifier qtModifierOf(ShortcutModifier modifier) {
    return modifier == ShortcutModifier::alt ? Qt::AltModifier : Qt::MetaModifier;
}

Qt::KeyboardModifiers chordModifiers(Qt::KeyboardModifiers held) {
    return held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

}  // namespace kestrow::viewer
