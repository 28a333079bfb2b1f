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

#include <cmath>
#include <cstdio>
#include <iostream>
#include <utility>

#include "client/Discovery.h"
#include "client/Picture.h"
#include "shared/ControlMessages.h"
#include "viewer/CalibrationRuler.h"
#include "viewer/Gravity.h"
#include "viewer/Remark.h"
#include "viewer/StreamView.h"

namespace kestrow::viewer {

namespace {

constexpr std::size_t streamNotesKept = 4;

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
    viewBox_ = QWidget::createWindowContainer(view_, this);  // which owns the view
    viewBox_->setMinimumSize(120, 120);
    viewBox_->setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(viewBox_);
    // Degrees, 0 closed to 180 flat; only a foldable's host reports an angle.
    hinge_ = new QSlider(Qt::Horizontal, this);
    hinge_->setRange(0, 180);
    hinge_->setToolTip("Hinge angle");
    hinge_->setFocusPolicy(Qt::NoFocus);
    hinge_->hide();
    // Actions are the user's (drags, clicks, wheel); the host's reports set the value
    // without one, and are not sent back.
    connect(hinge_, &QSlider::actionTriggered, this, [this](int) {
        hingeWanted_ = hinge_->sliderPosition();
        sendHinge();
    });
    connect(hinge_, &QSlider::sliderReleased, this, [this] {
        if (std::exchange(sizeOwed_, false)) fitHello();
    });
    layout->addWidget(hinge_);
    recording_ = std::make_unique<RecordingControl>(
        *view_, [this](std::function<void(StreamClient&)> work) { stream_.post(std::move(work)); },
        [this](std::string text) { note(std::move(text)); });
    buildMenu();
    resize(400, 800);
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
    recordAction_ = file->addAction("Record", [this] { toggleRecording(); });
    recordAction_->setCheckable(true);
    recordAction_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_R));
    file->addAction("Reconnect (R)", [this] { reconnect(); });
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
    recording_->dropped();
    recordAction_->setChecked(false);
    ending_.reset();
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
            .statistics = onGui(
                [](StreamWindow& window, const std::string& line) { window.statistics(line); }),
            .ended = onGui(
                [](StreamWindow& window, const client::Ending& ending) { window.ended(ending); }),
            .recordingStarted = onGui([](StreamWindow& window, const std::filesystem::path& file) {
                window.recording_->started(file);
            }),
            .recorded = onGui([](StreamWindow& window, const StreamRecording::Summary& summary) {
                window.recording_->stopped(summary);
                window.recordAction_->setChecked(false);
            }),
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
    if (auto wanted = view_->layout().wantedWindow(mode)) {
        // The window's other parts (the menu) keep their room.
        const QSize extra = size() - viewBox_->size();
        resize(int(std::ceil(wanted->width)) + extra.width(),
               int(std::ceil(wanted->height)) + extra.height());
    }
    refreshText();
}

void StreamWindow::showHello(const Hello& hello) {
    const bool sizeChanged =
        !hello_ || hello_->width != hello.width || hello_->height != hello.height;
    hello_ = hello;
    setWindowTitle(QString::fromStdString(hello.name));
    view_->setInchesWide(hello.inches.size() == 2 && hello.inches[0] > 0
                             ? std::optional(hello.inches[0])
                             : std::nullopt);
    if (!sizeChanged) return;
    // Resized under the held hinge slider, the window would put another angle under
    // the hand, and that one the other screen back: its size follows on release.
    if (hinge_->isSliderDown()) {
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
    // Fit: a window of the picture's shape, at most most of the screen's height.
    const QScreen* screen = this->screen();
    const double room = screen ? screen->availableGeometry().height() * 0.8 : 800;
    const double scale = std::min(1.0, room / double(hello_->height));
    const QSize extra = size() - viewBox_->size();
    resize(int(hello_->width * scale) + extra.width(),
           int(hello_->height * scale) + extra.height());
}

void StreamWindow::showHinge(float degrees) {
    foldable_ = true;
    hinge_->show();
    if (!hinge_->isSliderDown())
        hinge_->setValue(int(std::lround(degrees)));  // the user's hand wins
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
    notes_.push_back(std::move(text));
    if (notes_.size() > streamNotesKept) notes_.pop_front();
    refreshText();
}

void StreamWindow::statistics(const std::string& streamLine) {
    const auto now = std::chrono::steady_clock::now();
    streamLine_ = streamLine;
    drawLine_ = view_->statistics().line(now - periodStart_);
    periodStart_ = now;
    if (options_.printFps) std::cout << streamLine_ << "; " << drawLine_ << std::endl;
    if (showStatistics_) refreshText();
}

void StreamWindow::ended(const client::Ending& ending) {
    ending_ = ending;
    std::cerr << ending.message << std::endl;
    status_ = ending.message + " Press R to reconnect.";
    refreshText();
}

void StreamWindow::refreshText() {
    std::vector<std::string> lines;
    if (!status_.empty()) lines.push_back(status_);
    lines.insert(lines.end(), notes_.begin(), notes_.end());
    if (view_->sizeMode() == SizeMode::physical && !view_->layout().calibrated()) {
        lines.push_back(
            "True size: uncalibrated (this monitor does not report its size: View > Calibrate True "
            "Size…)");
    }
    if (showStatistics_ && !streamLine_.empty()) {
        lines.push_back(streamLine_);
        lines.push_back(drawLine_);
    }
    if (showHelp_) {
        lines.push_back("Mouse: the finger    Wheel: the crown (watches)");
        for (const Shortcut& shortcut : shortcuts()) {
            lines.push_back(std::string(shortcut.keyName) + ": " + std::string(shortcut.does));
        }
        lines.push_back("Alt+R: Record (again: stop)");
    }
    view_->setText(std::move(lines));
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

void StreamWindow::toggleRecording() {
    main_.assertCurrent();
    recording_->toggle(hello_ ? hello_->name : options_.target.name);
    recordAction_->setChecked(recording_->running());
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
