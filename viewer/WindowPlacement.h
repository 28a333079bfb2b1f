#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kestrow::viewer {

// Where the viewer's windows go on a screen, from the screen's available area (the
// screen less its panels), in the desktop's logical pixels. Frames are the windows'
// outer rectangles, title bar and borders included.

// The largest window inside that size at most `wanted`: a window is never larger
// than the screen's available area.
QSize clampedSize(QSize wanted, QSize available);

// A frame moved as little as possible to lie inside the available area: a window
// that grew at a rotation or came to another screen keeps its top-left corner
// wherever that leaves it on the screen.
QPoint keptInside(const QRect& frame, const QRect& available);

// Where a new frame of that size goes beside the device list's frame: right of it
// when it fits there, else left of it, else as far from covering it as the screen
// allows; top edges level, inside the available area.
QPoint besideOf(const QRect& list, QSize frame, const QRect& available);

}  // namespace kestrow::viewer
