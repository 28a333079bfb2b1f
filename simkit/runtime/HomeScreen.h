#pragma once

#include <cstddef>
#include <optional>

#include "simkit/devices/DeviceRecord.h"
#include "simkit/runtime/Canvas.h"
#include "simkit/runtime/DeviceState.h"

namespace kestrow::simkit {

// Draws a device's screen: the status bar with the time, the app tiles (or the app
// in front), the touch marks, held buttons, orientation, hinge angle and crown.
// The frame stamp is the runtime's, drawn after this. A display other than the
// active one is dark.
class HomeScreen {
  public:
    struct Layout {
        int unit;       // a hundredth of the width
        int statusBar;  // its height
        int tileSize;
        int left;  // x of the first column
        int top;   // y of the first row
        int pitchX;
        int pitchY;
        int columns;
        int rows;
    };

    static Layout layout(int width, int height);
    // The tile under a point (0...1 of the screen), when there is one.
    static std::optional<std::size_t> tileAt(int width, int height, double x, double y,
                                             std::size_t tiles);
    static void draw(Canvas& canvas, const DeviceState& state, const DisplaySpec& display);
};

}  // namespace kestrow::simkit
