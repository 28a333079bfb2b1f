#include "ViewerDisplay.h"

#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "QtApp.h"
#include "VirtualDisplay.h"

namespace kestrow::test {

bool onVirtualDisplay() {
    const char* size = std::getenv("KESTROW_VIEWER_DISPLAY");
    static const VirtualDisplay display(std::string(size ? size : "1280x1024") + "x24");
    if (display.name().empty()) return false;
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ::unsetenv("QT_QPA_PLATFORM");
    qtApp();
    return true;
}

}  // namespace kestrow::test
