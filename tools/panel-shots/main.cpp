// kestrow-panel-shots FOLDER: writes a PNG of the hub's panel in each state worth
// seeing (FOLDER/<state>.png), of the tray label's two icons on a light and a
// dark panel (FOLDER/label.png), of its menu while a simulator streams
// (FOLDER/tray-menu.png) and of the question Quit asks then
// (FOLDER/quit-question.png), for reviews and the README. Runs on Qt's offscreen
// platform unless QT_QPA_PLATFORM says otherwise (under Xvfb, say).

#include <QApplication>
#include <QDir>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

#include "PanelStates.h"
#include "ui/desktop/Icons.h"
#include "ui/desktop/QuitQuestion.h"
#include "ui/desktop/TrayLabel.h"

namespace {

// The app's and the warning icon at tray size, on a light and on a dark strip.
QImage labelPicture() {
    constexpr int size = 22, gap = 8;
    QImage image(2 * (2 * size + 3 * gap), size + 2 * gap, QImage::Format_ARGB32);
    QPainter painter(&image);
    const int half = image.width() / 2;
    painter.fillRect(0, 0, half, image.height(), QColor(0xf6, 0xf5, 0xf4));
    painter.fillRect(half, 0, half, image.height(), QColor(0x24, 0x24, 0x24));
    for (int strip = 0; strip < 2; ++strip) {
        const int x = strip * half + gap;
        painter.drawPixmap(x, gap, kestrow::icons::tray().pixmap(size, size));
        painter.drawPixmap(x + size + gap, gap, kestrow::icons::warning().pixmap(size, size));
    }
    return image;
}

const std::vector<std::string> streaming = {"iPhone 16 Pro", "iPad Air"};

QImage trayMenuPicture() {
    kestrow::TrayLabel label({.dropDown = [](const QRect&) {},
                              .showPanel = [] {},
                              .report = [] { return std::string(); },
                              .quit = [] {},
                              .opensAtLogin = [] { return true; },
                              .setOpensAtLogin = [](bool) { return true; }});
    label.setFacts(
        {.code = "JKMNPQRS", .status = {.isReady = true, .headsets = 1, .open = streaming}});
    label.menu().adjustSize();
    return label.menu().grab().toImage();
}

QImage quitQuestionPicture() {
    kestrow::QuitQuestion question([] {});
    question.ask(streaming);
    return question.box().grab().toImage();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrow-panel-shots FOLDER\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    int status = 0;
    for (const auto& state : kestrow::panelStates()) {
        kestrow::SampleActions sample;
        kestrow::Panel panel(sample.actions());
        panel.setFacts(state.facts);
        panel.show();
        if (state.act) state.act(panel);
        const QString file = folder.filePath(QString::fromStdString(state.name + ".png"));
        if (!panel.grab().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            status = 1;
        }
    }
    if (!labelPicture().save(folder.filePath(QStringLiteral("label.png")))) status = 1;
    if (!trayMenuPicture().save(folder.filePath(QStringLiteral("tray-menu.png")))) status = 1;
    if (!quitQuestionPicture().save(folder.filePath(QStringLiteral("quit-question.png"))))
        status = 1;
    return status;
}
