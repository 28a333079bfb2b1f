#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "shared/Kind.h"

namespace kestrow::viewer {

// The desktop's clipboard and the device's pasteboard, for a host that takes the
// clipboard. The desktop's text goes to the device only when the user asks
// (MOD+V); the device's goes onto the desktop's clipboard as it changes. The
// first text a connection brings is the pasteboard the host found when it
// joined, not a change, and leaves the desktop's clipboard alone. Nothing that
// comes from the device is sent back: this never watches the desktop's
// clipboard. On the GUI thread.
class ClipboardSync {
  public:
    using Send = std::function<void(Kind, Bytes)>;

    explicit ClipboardSync(Send send) : send_(std::move(send)) {}

    // A new connection, which takes the clipboard or not.
    void connected(bool inUse);
    // The desktop's text to the device; what the window says about it.
    std::string sendDesktops(bool allowed);
    // The device's pasteboard as the host reports it.
    void fromDevice(const std::string& text, bool taking);

  private:
    Send send_;
    bool inUse_ = false;
    bool found_ = false;  // the connection's first text came
};

}  // namespace kestrow::viewer
