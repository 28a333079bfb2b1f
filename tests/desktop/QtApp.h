#pragma once

#include <QApplication>

#include <chrono>
#include <functional>

namespace kestrow::test {

// Allocations that system libraries under Qt keep until the process ends, which
// the leak checker of sanitizer builds would otherwise report (fontconfig's
// caches, the D-Bus connection of the tray support).
inline constexpr const char* qtLibraryLeaks = "leak:libfontconfig.so\nleak:libdbus-1.so\n";

// The test process's one QApplication, created on first use on the calling
// (main) thread, on the platform QT_QPA_PLATFORM names (offscreen in these tests).
QApplication& qtApp();

// Runs the Qt event loop until condition holds or limit runs out.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace kestrow::test
