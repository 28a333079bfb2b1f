#include "QtApp.h"

// Read by the leak checker of sanitizer builds; unused otherwise.
extern "C" const char* __lsan_default_suppressions() {
    return kestrow::test::qtLibraryLeaks;
}

namespace kestrow::test {

QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "desktop_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own globals (the clipboard's, the platform's) may be
    // gone by the time static objects are, and the process ends right after.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    qtApp();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace kestrow::test
