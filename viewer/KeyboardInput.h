#pragma once

#include <QString>
#include <Qt>
#include <map>
#include <utility>
#include <vector>

#include "base/Bytes.h"
#include "shared/DeviceInputMessages.h"
#include "shared/Kind.h"
#include "viewer/ShortcutModifier.h"

namespace kestrow::viewer {

// The keyboard typing into the device, for a host that takes keys: printable text
// as `text` (the key's own, or an input method's commit), and as `key` presses and
// releases the keys that are no text (Return, Backspace, Tab, arrows, Delete,
// Home, End, Page Up and Down, F1 to F12) and a letter or digit held with Ctrl or
// Meta (Command on the device) or Alt (Option). Shift goes with a key as Shift.
// Whatever is held with the shortcut modifier is the viewer's and sends nothing;
// so are the window's own keys, which never reach this. A released key lets go of
// the key its press sent, whatever the modifiers are by then. On the GUI thread.
class KeyboardInput {
  public:
    using Message = std::pair<Kind, Bytes>;

    explicit KeyboardInput(ShortcutModifier modifier) : modifier_(modifier) {}
    void setShortcutModifier(ShortcutModifier modifier) { modifier_ = modifier; }

    std::vector<Message> press(int key, Qt::KeyboardModifiers held, const QString& text);
    std::vector<Message> release(int key);
    std::vector<Message> commit(const QString& text);  // an input method's
    // Lets go of every key still down (the window lost the keyboard).
    std::vector<Message> releaseAll();

  private:
    ShortcutModifier modifier_;
    std::map<int, KeyMessage> down_;  // by Qt::Key, as pressed
};

}  // namespace kestrow::viewer
