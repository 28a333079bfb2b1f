#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kestrow {

// Where the panel drops down from the tray: centred under the icon, or above it
// when there is no room below; at the cursor where the tray gives no geometry
// (an empty icon rectangle); always inside the screen's available area.
QPoint dropDownPosition(const QRect& icon, const QPoint& cursor, const QSize& panel,
                        const QRect& available);

}  // namespace kestrow
