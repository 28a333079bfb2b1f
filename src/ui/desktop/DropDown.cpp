#include "ui/desktop/DropDown.h"

#include <algorithm>

namespace kestrow {

QPoint dropDownPosition(const QRect& icon, const QPoint& cursor, const QSize& panel,
                        const QRect& available) {
    const QRect anchor = icon.isEmpty() ? QRect(cursor, QSize(1, 1)) : icon;
    int x = anchor.center().x() - panel.width() / 2;
    int y = anchor.bottom() + 1;
    if (y + panel.height() > available.bottom() + 1) y = anchor.top() - panel.height();
    x = std::clamp(x, available.left(),
                   std::max(available.left(), available.right() + 1 - panel.width()));
    y = std::clamp(y, available.top(),
                   std::max(available.top(), available.bottom() + 1 - panel.height()));
    return {x, y};
}

}  // namespace kestrow
