#include "ui/desktop/DesktopRole.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSocketNotifier>
#include <QUrl>

#include <cstdlib>
#include <mutex>
#include <string>

#include "log/Log.h"
#include "pairing/ProcessGlobals.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "platform/UserTerminal.h"
#include "platform/WriteAll.h"
#include "qt/QtMainQueue.h"
#include "ui/HubRole.h"
#include "ui/desktop/DesktopFace.h"
#include "ui/desktop/Icons.h"
#include "ui/desktop/TerminalNote.h"

namespace kestrow {

namespace {

// Qt ends the process when none of the platforms it is given loads; the last
// one of the list, which needs no display, tells instead that none did.
constexpr std::string_view noDisplay = "minimal";

std::string platforms() {
    if (const char* asked = std::getenv("QT_QPA_PLATFORM"); asked && *asked) return asked;
    std::string list;
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland)
        list = "wayland;";
    return list + "xcb";
}

std::mutex panelMutex;
std::function<void()> showPanel;

void setShowPanel(std::function<void()> show) {
    std::lock_guard lock(panelMutex);
    showPanel = std::move(show);
}

}  // namespace

std::optional<int> runDesktopRole(int terminal) {
    const std::string tried = platforms();
    std::string name = "kestrow", option = "-platform", list = tried + ";" + std::string(noDisplay);
    char* argv[] = {name.data(), option.data(), list.data(), nullptr};
    int argc = 3;
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String(noDisplay.data()) &&
        tried.find(noDisplay) == std::string::npos) {
        log("No display could be reached through Qt (tried " + tried +
            "), so the hub runs in the terminal.");
        return std::nullopt;
    }
    QApplication::setApplicationName(QStringLiteral("Kestrow"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrow"));
    QApplication::setWindowIcon(icons::app());
    // The hub keeps serving with its window closed; the tray or a second start brings it back.
    QApplication::setQuitOnLastWindowClosed(false);

    QtMainQueue main;
    std::shared_ptr<HubModel> model = HubModel::create(hubServices(main.poster()));
    auto face = std::make_unique<DesktopFace>(
        model, LoginItem::standard(),
        DesktopFace::Actions{
            .quit = requestTermination,
            .openUrl =
                [](const std::string& url) {
                    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
                },
        },
        DesktopFace::Settings{});
    model->onChange = [&face] { face->modelChanged(); };
    model->start();
    if (isTerminal(terminal)) {
        writeAll(terminal, desktopTerminalNote(face->hasTray(), processGlobals().logFile));
    }

    QSocketNotifier stop(terminationFd(), QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    setShowPanel([post = main.poster(), &face] { post([&face] { face->showWindow(); }); });

    QApplication::exec();

    SingleInstance::stepAside();  // before anything slow: a start from now on gets a hub of its own
    setShowPanel(nullptr);
    main.close();
    model->onChange = nullptr;
    std::shared_ptr<Hub> hub = model->stop();
    face.reset();
    model.reset();
    letHubGo(std::move(hub));
    return 0;
}

void showDesktopPanel() {
    std::lock_guard lock(panelMutex);
    if (showPanel) showPanel();
}

}  // namespace kestrow
