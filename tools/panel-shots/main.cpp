// kestrow-panel-shots FOLDER: writes a PNG of the hub's panel in each state worth
// seeing (FOLDER/<state>.png), for reviews and the README. Runs on Qt's offscreen
// platform unless QT_QPA_PLATFORM says otherwise (under Xvfb, say).

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

#include "PanelStates.h"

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
    return status;
}
