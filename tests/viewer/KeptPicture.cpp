#include "KeptPicture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

#include "support/TestSupport.h"
#include "viewer/StreamView.h"
#include "viewer/StreamWindow.h"

namespace kestrow::test {

namespace {

void saveInto(const char* folder, const QImage& picture, const std::string& name) {
    if (!folder) return;
    EXPECT_TRUE(picture.save(
        QString::fromStdString((std::filesystem::path(folder) / name).string()), "PNG"));
}

}  // namespace

void keepPicture(const QImage& picture, const std::string& name, Kept kind) {
    saveInto(testRoot().c_str(), picture, name);
    saveInto(std::getenv("KESTROW_VIEWER_PICTURES"), picture, name);
    if (kind == Kept::readme) saveInto(std::getenv("KESTROW_VIEWER_SCREENSHOTS"), picture, name);
}

void keepPicture(QWidget& window, const std::string& name, Kept kind) {
    QCoreApplication::processEvents();
    keepPicture(window.grab().toImage(), name, kind);
}

void keepPicture(viewer::StreamWindow& window, const std::string& name, Kept kind) {
    QCoreApplication::processEvents();
    QImage picture = window.grab().toImage();
    QPainter(&picture).drawImage(QRectF(window.view().geometry()), window.view().grabFrame());
    keepPicture(picture, name, kind);
}

}  // namespace kestrow::test
