#include "viewer/StreamWindow.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <utility>

#include "client/Discovery.h"
#include "client/Picture.h"
#include "shared/ControlMessages.h"
#include "viewer/CalibrationRuler.h"
#include "viewer/EndingWording.h"
#include "viewer/Gravity.h"
#include "viewer/HingeRow.h"
#include "viewer/PannedView.h"
#include "viewer/Remark.h"
#include "viewer/StatisticsPanel.h"
#include "viewer/StreamEndPanel.h"
#include "viewer/StreamView.h"
#include "viewer/ViewerIcon.h"
#include "viewer/WindowPlacement.h"

namespace kestrow::viewer {

namespace {

// How often a fading note is redrawn.
constexpr std::chrono::milliseconds fadeStep{50};

std::string targetText(const client::Target& target) {
    if (target.to) return target.to->host + ":" + std::to_string(target.to->port);
    return target.name;
}

}  // namespace

StreamWindow::StreamWindow(StreamWindowOptions options) : options_(std::move(options)) {
    setWindowTitle(QString::fromStdString(options_.target.name.empty() ? "Kestrow Viewer"
                                                                       : options_.target.name));
    view_ = new StreamView([this](Kind kind, Bytes payload) { send(kind, std::move(payload)); });
    view_->setSizeMode(options_.mode);
    view_->setCalibration(&calibration_);
    if (options_.latencyLog) view_->logLatencies(*options_.latencyLog);
    // The keys that reach the view while it has the focus are the window's (see eventFilter).
    view_->installEventFilter(this);
    setWindowIcon(viewerIcon());
    panned_ = new PannedView(view_, this);
    panned_->container().setMinimumSize(120, 120);
    panned_->container().setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panned_, 1);
    // Only a foldable's host reports an angle.
    hingeRow_ = new HingeRow(this);
    hingeRow_->hide();
    // Actions are the user's (drags, clicks, wheel); the host's reports set the value
    // without one, and are not sent back.
    connect(&hinge(), &QSlider::actionTriggered, this, [this](int) {
        hingeWanted_ = hinge().sliderPosition();
        sendHinge();
    });
    connect(&hinge(), &QSlider::sliderReleased, this, [this] {
        if (std::exchange(sizeOwed_, false)) fitHello();
    });
    layout->addWidget(hingeRow_);
    endPanel_ = new StreamEndPanel(this, options_.reopen ? "Reopen" : "Reconnect", [this] {
        if (options_.reopen) {
            options_.reopen();
        } else {
            reconnect();
        }
    });
    layout->addWidget(endPanel_);
    fading_ = new QTimer(this);
    fading_->setSingleShot(true);
    connect(fading_, &QTimer::timeout, this, [this] { refreshText(); });
    buildMenu();
    resize(screen() ? clampedSize({400, 800}, screen()->availableGeometry().size())
                    : QSize(400, 800));
    // On another screen the window keeps its size where that screen has room for it.
    winId();
    connect(windowHandle(), &QWindow::screenChanged, this,
            [this] { resizeView(panned_->container().size()); });
    reconnect();
}

StreamWindow::~StreamWindow() {
    stream_.stop();
    main_.close();
}

void StreamWindow::buildMenu() {
    auto* bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    QMenu* file = bar->addMenu("&File");
    file->addAction("Save Screenshot (P)", [this] { saveScreenshot(); });
    file->addAction("Reconnect (R)", [this] { reconnect(); });
    if (options_.shutDown) file->addAction("Shut Down Simulator", [this] { shutDownSimulator(); });
    file->addAction("Close", [this] { close(); });
    QMenu* device = bar->addMenu("&Device");
    for (const Shortcut& shortcut : shortcuts()) {
        if (auto button = std::get_if<SimButton>(&shortcut.meaning)) {
            const SimButton which = *button;
            device->addAction(QString::fromUtf8(shortcut.does.data(), int(shortcut.does.size())),
                              [this, which] {
                                  send(Kind::button, ButtonMessage{which, true}.encode());
                                  send(Kind::button, ButtonMessage{which, false}.encode());
                              });
        }
    }
    device->addAction("Rotate Left", [this] { perform(WindowCommand::rotateLeft); });
    device->addAction("Rotate Right", [this] { perform(WindowCommand::rotateRight); });
    QMenu* view = bar->addMenu("&View");
    view->addAction("Fit to Window (F)", [this] { setSizeMode(SizeMode::fit); });
    view->addAction("Actual Pixels (1)", [this] { setSizeMode(SizeMode::actual); });
    view->addAction("True Size (T)", [this] { setSizeMode(SizeMode::physical); });
    view->addAction("Calibrate True Size…", [this] { calibrate(); });
    view->addSeparator();
    view->addAction("Statistics (S)", [this] { perform(WindowCommand::statistics); });
    view->addAction("Shortcuts (?)", [this] { perform(WindowCommand::help); });
}

void StreamWindow::reconnect() {
    main_.assertCurrent();
    stream_.stop();
    held_.clear();  // the host lets go of what a leaving headset held
    hingeWanted_.reset();
    hingeAwaited_ = false;
    view_->newStream();
    ending_.reset();
    endPanel_->hide();
    status_ = "Connecting to " + targetText(options_.target) + "…";
    refreshText();
    // Each handler brings its news to the GUI thread; news of an earlier connection,
    // and all of it once the window is gone, is dropped.
    stream_.start([&](const std::shared_ptr<SerialQueue>& queue) {
        auto onGui = [&](auto deliver) {
            return stream_.onMain([this, deliver](auto... values) {
                main_.assertCurrent();
                deliver(*this, values...);
            });
        };
        StreamClient::Handlers handlers{
            .ready = onGui([](StreamWindow& window) {
                window.status_.clear();
                window.periodStart_ = std::chrono::steady_clock::now();
                window.refreshText();
            }),
            .hello =
                onGui([](StreamWindow& window, const Hello& hello) { window.showHello(hello); }),
            .picture =
                onGui([](StreamWindow& window, std::shared_ptr<const client::Picture> picture) {
                    window.view_->show(std::move(picture));
                    window.hingeAnswered();
                }),
            .problem =
                onGui([](StreamWindow& window, const std::string& what) { window.problem(what); }),
            .hinge = onGui([](StreamWindow& window, float degrees) { window.showHinge(degrees); }),
            .statistics =
                onGui([](StreamWindow& window, const client::StreamStatistics::Period& period) {
                    window.statistics(period);
                }),
            .ended = onGui(
                [](StreamWindow& window, const client::Ending& ending) { window.ended(ending); }),
        };
        client::SessionSetup setup{.discovery = client::Discovery::standard(queue),
                                   .target = options_.target,
                                   .tls = options_.tls,
                                   .remark = remark};
        auto client = std::make_shared<StreamClient>(*queue, std::move(setup), options_.settings,
                                                     std::move(handlers));
        client->start();
        return client;
    });
}

void StreamWindow::send(Kind kind, Bytes payload) {
    stream_.post(
        [kind, payload = std::move(payload)](StreamClient& client) { client.send(kind, payload); });
}

void StreamWindow::setSizeMode(SizeMode mode) {
    view_->setSizeMode(mode);
    if (auto wanted = view_->layout().wantedWindow(mode))
        resizeView(QSize(int(std::ceil(wanted->width)), int(std::ceil(wanted->height))));
    refreshText();
}

void StreamWindow::resizeView(QSize view) {
    // The window's other parts (the menu, the hinge) keep their room, and so do the
    // frame's title bar and borders on the screen.
    const QSize extra = size() - panned_->container().size();
    const QSize frame = frameGeometry().size() - size();
    const QScreen* screen = this->screen();
    QSize wanted = view + extra;
    if (screen) wanted = clampedSize(wanted, screen->availableGeometry().size() - frame);
    resize(wanted);
    keepOnScreen();
}

void StreamWindow::keepOnScreen() {
    const QScreen* screen = this->screen();
    if (!screen || !isVisible()) return;
    const QRect frame(frameGeometry().topLeft(),
                      frameGeometry().size() - geometry().size() + size());
    const QPoint at = keptInside(frame, screen->availableGeometry());
    if (at != frame.topLeft()) move(at);
}

void StreamWindow::showHello(const Hello& hello) {
    const bool sizeChanged =
        !hello_ || hello_->width != hello.width || hello_->height != hello.height;
    hello_ = hello;
    setWindowTitle(QString::fromStdString(hello.name));
    view_->expectPicture({int(hello.width), int(hello.height)});
    view_->setInchesWide(hello.inches.size() == 2 && hello.inches[0] > 0
                             ? std::optional(hello.inches[0])
                             : std::nullopt);
    if (!sizeChanged) return;
    // Resized under the held hinge slider, the window would put another angle under
    // the hand, and that one the other screen back: its size follows on release.
    if (hinge().isSliderDown()) {
        sizeOwed_ = true;
        return;
    }
    fitHello();
}

void StreamWindow::fitHello() {
    if (view_->sizeMode() != SizeMode::fit) {
        setSizeMode(view_->sizeMode());
        return;
    }
    // Fit: a window of the picture's shape, at most most of the screen's available area.
    const QScreen* screen = this->screen();
    const QSize room = screen ? screen->availableGeometry().size() * 0.8 : QSize(800, 800);
    const double scale = std::min(
        {1.0, room.height() / double(hello_->height), room.width() / double(hello_->width)});
    resizeView(QSize(int(hello_->width * scale), int(hello_->height * scale)));
}

QSlider& StreamWindow::hinge() {
    return hingeRow_->slider();
}

void StreamWindow::showHinge(float degrees) {
    foldable_ = true;
    hingeRow_->show();
    if (!hinge().isSliderDown())
        hinge().setValue(int(std::lround(degrees)));  // the user's hand wins
    hingeAnswered();
}

void StreamWindow::sendHinge() {
    if (!hingeWanted_ || hingeAwaited_) return;
    send(Kind::hinge, HingeMessage{float(*hingeWanted_)}.encode());
    hingeWanted_.reset();
    hingeAwaited_ = true;
}

void StreamWindow::hingeAnswered() {
    hingeAwaited_ = false;
    sendHinge();
}

void StreamWindow::problem(const std::string& what) {
    std::cerr << what << std::endl;
    note(what);
}

void StreamWindow::note(std::string text) {
    notes_.add(std::move(text), std::chrono::steady_clock::now());
    refreshText();
}

void StreamWindow::statistics(const client::StreamStatistics::Period& stream) {
    const auto now = std::chrono::steady_clock::now();
    streamFigures_ = stream;
    drawFigures_ = view_->statistics().take(now - periodStart_);
    periodStart_ = now;
    if (options_.printFps) {
        std::cout << client::StreamStatistics::line(stream) << "; "
                  << DrawStatistics::line(*drawFigures_) << std::endl;
    }
    if (showStatistics_) refreshText();
}

void StreamWindow::ended(const client::Ending& ending) {
    ending_ = ending;
    std::cerr << ending.message << std::endl;
    const std::string name = hello_ ? hello_->name : options_.target.name;
    endPanel_->showEnding(windowWording(ending, name));
    status_.clear();
    refreshText();
}

void StreamWindow::shutDownSimulator() {
    main_.assertCurrent();
    if (!options_.shutDown) return;
    options_.shutDown();
}

void StreamWindow::refreshText() {
    std::vector<std::string> lines;
    if (!status_.empty()) lines.push_back(status_);
    if (view_->sizeMode() == SizeMode::physical && !view_->layout().calibrated()) {
        lines.push_back(
            "True size: uncalibrated (this monitor does not report its size: View > Calibrate True "
            "Size…)");
    }
    std::optional<PixelSize> resolution;
    if (hello_) resolution = PixelSize{int(hello_->width), int(hello_->height)};
    view_->setPanel(showStatistics_
                        ? std::optional(statisticsRows(streamFigures_, drawFigures_, resolution))
                        : std::nullopt);
    if (showHelp_) {
        lines.push_back("Mouse: the finger    Wheel: the crown (watches)");
        for (const Shortcut& shortcut : shortcuts()) {
            lines.push_back(std::string(shortcut.keyName) + ": " + std::string(shortcut.does));
        }
    }
    view_->setText(std::move(lines));
    const auto now = std::chrono::steady_clock::now();
    view_->setNotes(notes_.shown(now));
    // Redrawn as a note fades, and idle until one starts to.
    if (const auto next = notes_.nextChange(now)) {
        fading_->start(
            std::max(fadeStep, std::chrono::ceil<std::chrono::milliseconds>(*next - now)));
    } else {
        fading_->stop();
    }
}

std::optional<std::filesystem::path> StreamWindow::saveScreenshot() {
    main_.assertCurrent();
    auto picture = view_->current();
    if (!picture) {
        note("No picture to save yet.");
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bgr = picture->bgr();
    const QImage image(bgr.data(), picture->width(), picture->height(), picture->width() * 3,
                       QImage::Format_BGR888);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString name = QString::fromStdString(hello_ ? hello_->name : "Kestrow") + " " +
                         QDateTime::currentDateTime().toString("yyyy-MM-dd HH.mm.ss.zzz") + ".png";
    const QString file = QDir(folder).filePath(name);
    if (!QDir().mkpath(folder) || !image.save(file, "PNG")) {
        note("The screenshot could not be saved to " + file.toStdString() + ".");
        return std::nullopt;
    }
    note("Saved " + file.toStdString());
    return std::filesystem::path(file.toStdString());
}

CalibrationRuler* StreamWindow::calibrate() {
    main_.assertCurrent();
    const ViewLayout layout = view_->layout();
    auto* ruler = new CalibrationRuler(layout.logicalPerInch.value_or(96), this);
    ruler->setAttribute(Qt::WA_DeleteOnClose);
    connect(ruler, &QDialog::accepted, this, [this, ruler] {
        const auto monitor = view_->monitor();
        if (!monitor || !calibration_.set(*monitor, ruler->logicalPerInch())) {
            note("The calibration could not be saved.");
            return;
        }
        setSizeMode(view_->sizeMode());  // a window of true size grows or shrinks to it
    });
    ruler->open();
    return ruler;
}

void StreamWindow::perform(WindowCommand command) {
    main_.assertCurrent();
    switch (command) {
        case WindowCommand::rotateLeft:
        case WindowCommand::rotateRight:
            orientation_ = rotated(orientation_, command == WindowCommand::rotateLeft);
            send(Kind::turn, TurnMessage{orientation_}.encode());
            if (foldable_) {
                const auto [x, y, z] = gravityOf(orientation_);
                send(Kind::gravity, GravityMessage{x, y, z}.encode());
            }
            break;
        case WindowCommand::help:
            showHelp_ = !showHelp_;
            refreshText();
            break;
        case WindowCommand::statistics:
            showStatistics_ = !showStatistics_;
            refreshText();
            break;
        case WindowCommand::screenshot:
            saveScreenshot();
            break;
        case WindowCommand::reconnect:
            reconnect();
            break;
    }
}

bool StreamWindow::eventFilter(QObject* watched, QEvent* event) {
    // A window in a container passes on no events to the widgets around it.
    if (watched == view_ &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        QCoreApplication::sendEvent(this, event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void StreamWindow::keyPressEvent(QKeyEvent* event) {
    const bool modified =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    auto meaning = meaningOf(event->key(), modified);
    if (!meaning) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->isAutoRepeat()) return;  // a held key holds its button; nothing repeats
    if (auto button = std::get_if<SimButton>(&*meaning)) {
        if (held_.insert(*button).second) send(Kind::button, ButtonMessage{*button, true}.encode());
    } else if (auto mode = std::get_if<SizeMode>(&*meaning)) {
        setSizeMode(*mode);
    } else {
        perform(std::get<WindowCommand>(*meaning));
    }
}

void StreamWindow::keyReleaseEvent(QKeyEvent* event) {
    // Whatever modifier came on meanwhile, a held button is let go.
    auto meaning = meaningOf(event->key(), false);
    if (!meaning || event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    auto button = std::get_if<SimButton>(&*meaning);
    if (button && held_.erase(*button) > 0)
        send(Kind::button, ButtonMessage{*button, false}.encode());
}

}  // namespace kestrow::viewer
