#pragma once

#include <optional>
#include <string>

#include "support/TestSupport.h"

namespace kestrow::test {

// A virtual X display of the test's own (Xvfb), with no window manager or tray
// host on it. Without -noreset the server starts over whenever its last client
// leaves (the window tool's short visits), and each new start writes its number
// to the descriptor -displayfd named, which by then may be a client's socket: it
// can go on starting over for good.
class VirtualDisplay {
  public:
    explicit VirtualDisplay(const std::string& screen = "1280x800x24");
    // Stopped in order, so that it removes its socket and lock file.
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }  // ":N"; empty when it did not start

    // Whether a window with this title is shown on the display; asking it to close
    // as a window manager's close button would (false when none is shown).
    bool shows(const std::string& title) const { return window(title, "shown") == 0; }
    bool close(const std::string& title) const { return window(title, "close") == 0; }

  private:
    std::optional<int> window(const std::string& title, const std::string& action) const;

    Child server_;
    std::string name_;
};

}  // namespace kestrow::test
