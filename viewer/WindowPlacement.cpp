#include "viewer/WindowPlacement.h"

#include <algorithm>

namespace kestrow::viewer {

namespace {

// A start along one side keeping a length inside [low, low + room).
int inside(int start, int length, int low, int room) {
    return std::max(low, std::min(start, low + room - length));
}

}  // namespace

QSize clampedSize(QSize wanted, QSize available) {
    return {std::min(wanted.width(), available.width()),
            std::min(wanted.height(), available.height())};
}

QPoint keptInside(const QRect& frame, const QRect& available) {
    return {inside(frame.x(), frame.width(), available.x(), available.width()),
            inside(frame.y(), frame.height(), available.y(), available.height())};
}

QPoint besideOf(const QRect& list, QSize frame, const QRect& available) {
    const int right = list.x() + list.width();
    int x = right;
    if (right + frame.width() > available.x() + available.width()) {
        const int left = list.x() - frame.width();
        // Where neither side has room, the side with more of it covers less of the list.
        const int roomRight = available.x() + available.width() - right;
        const int roomLeft = list.x() - available.x();
        x = left >= available.x() || roomLeft > roomRight ? left : right;
    }
    return keptInside(QRect(QPoint(x, list.y()), frame), available);
}

}  // namespace kestrow::viewer
