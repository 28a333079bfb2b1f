#pragma once

namespace kestrow::test {

// Puts the test's windows on the process's one virtual X display (Xvfb, stopped
// when the process ends), drawn by Mesa's software renderer, with the process's
// one QApplication. False when the display did not start. 1280 × 1024, or the size
// KESTROW_VIEWER_DISPLAY gives ("800x600": a run of its own on a small screen).
bool onVirtualDisplay();

}  // namespace kestrow::test
