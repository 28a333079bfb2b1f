#pragma once

namespace kestrow::test {

// Puts the test's windows on the process's one virtual X display (Xvfb, stopped
// when the process ends), drawn by Mesa's software renderer, with the process's
// one QApplication. False when the display did not start.
bool onVirtualDisplay();

}  // namespace kestrow::test
