/*
 * Reads the choices once, at construction, and writes each later change through to the file. The
 * getters answer from members, so a change made through another object does not show in this one.
 */
#include "viewer/ViewerSettings.h"

#include "platform/Places.h"

namespace kestrow::viewer {

namespace {

constexpr const char* modifierKey = "shortcutModifier";
constexpr const char* sendKey = "sendClipboard";
constexpr const char* takeKey = "takeClipboard";

bool flag(const Defaults& file, const char* key) {
    const auto value = file.value(key);
    // A value of another type, such as "false" in quotes, also reads as on.
    return !value || !value->is_boolean() || value->get<bool>();  // on unless turned off
}

}  // namespace

// The flags read file_, not the moved-from parameter, so file_ has to stay declared ahead of them.
ViewerSettings::ViewerSettings(Defaults file)
    : file_(std::move(file)),
      sendsClipboard_(flag(file_, sendKey)),
      takesClipboard_(flag(file_, takeKey)) {
    if (const auto named = file_.value(modifierKey); named && named->is_string()) {
        modifier_ =
            shortcutModifierNamed(named->get<std::string>()).value_or(ShortcutModifier::alt);
    }
}

ViewerSettings ViewerSettings::standard() {
    return ViewerSettings(Defaults(places::configHome() / "kestrow-viewer" / "settings.json"));
}

bool ViewerSettings::setShortcutModifier(ShortcutModifier modifier) {
    modifier_ = modifier;
    return file_.set(modifierKey, std::string(nameOf(modifier)));
}

bool ViewerSettings::setSendsClipboard(bool on) {
    sendsClipboard_ = on;
    return file_.set(sendKey, on);
}

bool ViewerSettings::setTakesClipboard(bool on) {
    takesClipboard_ = on;
    return file_.set(takeKey, on);
}

}  // namespace kestrow::viewer
