#include "ViewerDisplay.h"

#include <stdlib.h>

#include "QtApp.h"
#include "VirtualDisplay.h"

namespace kestrow::test {

bool onVirtualDisplay() {
    static const VirtualDisplay display("1280x1024x24");
    if (display.name().empty()) return false;
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ::unsetenv("QT_QPA_PLATFORM");
    qtApp();
    return true;
}

}  // namespace kestrow::test
