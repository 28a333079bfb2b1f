// kestrow-viewer: a desktop headset that watches and drives simulators in windows.
extern "C" {
#include <libavutil/log.h>
}

#include <QApplication>
#include <QInputDialog>
#include <QSurfaceFormat>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "client/Arguments.h"
#include "client/PairingKey.h"
#include "shared/Pairing.h"
#include "shared/Wire.h"
#include "viewer/DeviceListWindow.h"
#include "viewer/StreamWindow.h"
#include "viewer/ViewerIcon.h"
#include "viewer/ViewerOptions.h"
#include "viewer/ViewerSettings.h"

namespace {

using namespace kestrow;

// A bad command line ends the viewer as it ends kestrow-headset.
constexpr int usageStatus = 2;

// The code asked for in a dialog until it is one, after the problem there was;
// nothing when the user cancels.
std::optional<PreSharedKey> askForKey(std::string problem) {
    for (;;) {
        bool given = false;
        const QString code = QInputDialog::getText(
            nullptr, "Kestrow Viewer",
            QString::fromStdString(problem + "The pairing code Kestrow shows on this computer:"),
            QLineEdit::Password, {}, &given);
        if (!given) return std::nullopt;
        // The client's own words for an empty code are a terminal's (--code, KESTROW_CODE).
        if (code.trimmed().isEmpty()) {
            problem = "No code was given.\n\n";
            continue;
        }
        try {
            return client::pairingKey(code.toStdString(), nullptr);
        } catch (const client::UsageError& error) {
            problem = std::string(error.what()) + "\n\n";
        }
    }
}

// The key from --code, KESTROW_CODE or KESTROW_PAIRING_KEY; else the code is asked
// for once, and kept only for this session. Nothing when the user cancels.
std::optional<PreSharedKey> pairingKey(const viewer::ViewerOptions& options) {
    try {
        return client::pairingKey(options.code, std::getenv("KESTROW_CODE"));
    } catch (const client::UsageError& error) {
        return askForKey(
            options.code || std::getenv("KESTROW_CODE") ? std::string(error.what()) + "\n\n" : "");
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Problems with the video are reported in the window once each; the decoder's
    // own messages would repeat them for every frame.
    av_log_set_level(AV_LOG_QUIET);
    viewer::ViewerOptions options;
    try {
        options = viewer::ViewerOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const client::UsageError& error) {
        std::cerr << "kestrow-viewer: " << error.what() << "\n" << viewer::ViewerOptions::usage();
        return usageStatus;
    }
    if (options.help) {
        std::cout << viewer::ViewerOptions::usage();
        return EXIT_SUCCESS;
    }
    // Pictures go to the screen as soon as they are drawn, never held for a vertical blank.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication application(argc, argv);
    QApplication::setApplicationName("kestrow-viewer");
    QApplication::setDesktopFileName("kestrow-viewer");
    if (options.shortcutModifier)
        viewer::ViewerSettings::standard().setShortcutModifier(*options.shortcutModifier);
    QApplication::setWindowIcon(viewer::viewerIcon());

    auto key = pairingKey(options);
    if (!key) return usageStatus;
    client::Target target;
    target.to = options.to;
    std::unique_ptr<QWidget> window;
    if (options.udid) {
        target.name = *options.udid;
        window = std::make_unique<viewer::StreamWindow>(
            viewer::StreamWindowOptions{.target = std::move(target),
                                        .tls = Pairing::tls(*key),
                                        .mode = options.mode,
                                        .printFps = options.printFps,
                                        .latencyLog = options.latencyLog});
    } else {
        target.name = options.hub.value_or("");
        window = std::make_unique<viewer::DeviceListWindow>(viewer::DeviceListOptions{
            .hub = std::move(target),
            .tls = Pairing::tls(*key),
            .mode = options.mode,
            .printFps = options.printFps,
            .askForKey = [] { return askForKey(std::string(Wire::refusedCode) + ".\n\n"); }});
    }
    window->show();
    return application.exec();
}
