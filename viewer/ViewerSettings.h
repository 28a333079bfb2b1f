#pragma once

#include "platform/Defaults.h"
#include "viewer/ShortcutModifier.h"

namespace kestrow::viewer {

// The viewer's choices a user makes in the View menu, kept in its settings file
// (<configHome>/kestrow-viewer/settings.json, beside the monitors' densities):
// the shortcut modifier and each direction of the clipboard. What is missing or
// not understood there reads as the default. Lives on the GUI thread.
class ViewerSettings {
  public:
    explicit ViewerSettings(Defaults file);
    static ViewerSettings standard();

    ShortcutModifier shortcutModifier() const { return modifier_; }
    bool sendsClipboard() const { return sendsClipboard_; }  // to the device, on MOD+V
    bool takesClipboard() const { return takesClipboard_; }  // from the device, as it changes

    // Each keeps the choice; false when the file could not be written (the choice
    // holds for this run all the same).
    bool setShortcutModifier(ShortcutModifier modifier);
    bool setSendsClipboard(bool on);
    bool setTakesClipboard(bool on);

    // The same choices (wherever they are kept).
    bool sameChoices(const ViewerSettings& other) const {
        return modifier_ == other.modifier_ && sendsClipboard_ == other.sendsClipboard_ &&
               takesClipboard_ == other.takesClipboard_;
    }

  private:
    Defaults file_;
    ShortcutModifier modifier_ = ShortcutModifier::alt;
    bool sendsClipboard_ = true;
    bool takesClipboard_ = true;
};

}  // namespace kestrow::viewer
