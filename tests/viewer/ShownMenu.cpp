#include "ShownMenu.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QPainter>

#include <algorithm>

#include "KeptPicture.h"
#include "QtApp.h"
#include "viewer/StreamView.h"
#include "viewer/StreamWindow.h"

namespace kestrow::test {

std::vector<std::string> itemsOf(QMenu& menu) {
    std::vector<std::string> items;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        std::string item = action->text().toStdString();
        if (!action->shortcut().isEmpty())
            item += "\t" + action->shortcut().toString(QKeySequence::NativeText).toStdString();
        if (action->isChecked()) item = "✓ " + item;
        items.push_back(item);
    }
    return items;
}

void keepMenu(viewer::StreamWindow& window, QMenu& menu, const std::string& name) {
    menu.popup(window.mapToGlobal(QPoint(40, 20)));
    ASSERT_TRUE(waitFor([&] { return menu.isVisible(); }));
    QCoreApplication::processEvents();
    QImage shown = window.grab().toImage();
    QImage picture(std::max(shown.width(), 40 + menu.width()),
                   std::max(shown.height(), 20 + menu.height()), QImage::Format_RGB32);
    picture.fill(Qt::darkGray);
    QPainter painter(&picture);
    painter.drawImage(0, 0, shown);
    painter.drawImage(QRectF(window.view().geometry()), window.view().grabFrame());
    painter.drawImage(40, 20, menu.grab().toImage());
    painter.end();
    keepPicture(picture, name);
    menu.hide();
}

}  // namespace kestrow::test
