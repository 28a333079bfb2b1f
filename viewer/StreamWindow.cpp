/*
 * Runs one window onto a simulated device: it starts a stream, shows its pictures, and turns keys,
 * the mouse, drops, menus and the hinge slider into messages for the host. Input flows out through
 * send(), which posts to the stream's client; news flows back through the handlers set up in
 * reconnect(), which run on the GUI thread and change the window's state there. What the overlay
 * says is rebuilt from that state by refreshText(), so code that changes the state calls it
 * afterwards. The status text and the ending also tell whether the device can be reached at all.
 */
#include "viewer/StreamWindow.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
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
#include "viewer/DropTarget.h"
#include "viewer/EndingWording.h"
#include "viewer/Gravity.h"
#include "viewer/HingeRow.h"
#include "viewer/PannedView.h"
#include "viewer/PinchGesture.h"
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

// An explicit address wins over the name: host "localhost" with port 8080 reads "localhost:8080",
// even if the target also has a name.
std::string targetText(const client::Target& target) {
    if (target.to) return target.to->host + ":" + std::to_string(target.to->port);
    return target.name;
}

}  // namespace

// Builds the parts in the order they need each other. The menu handlers and the stream's news use
// the view, the hinge row, the end panel and the recording, so those exist before buildMenu() and
// reconnect().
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
    // PannedView wraps the view in a container widget. That container's size, not the window's, is
    // what the resizing code takes as the room for the picture.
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
        // While actionTriggered is being emitted, the slider's position has already moved but its
        // value has not followed yet, so value() would give the angle before this action.
        hingeWanted_ = hinge().sliderPosition();
        sendHinge();
    });
    connect(&hinge(), &QSlider::sliderReleased, this, [this] {
        // The flag is cleared as it is read, so a release resizes the window only if a hello of
        // another size arrived during that drag.
        if (std::exchange(sizeOwed_, false)) fitHello();
    });
    layout->addWidget(hingeRow_);
    // The label and the action depend on the same option: with a reopen function the button hands
    // over to it, otherwise this window connects again by itself.
    endPanel_ = new StreamEndPanel(this, options_.reopen ? "Reopen" : "Reconnect", [this] {
        if (options_.reopen) {
            options_.reopen();
        } else {
            reconnect();
        }
    });
    layout->addWidget(endPanel_);
    fading_ = new QTimer(this);
    // Fires once for each start; refreshText() starts it again for as long as a note still has a
    // change ahead.
    fading_->setSingleShot(true);
    connect(fading_, &QTimer::timeout, this, [this] { refreshText(); });
    recording_ = std::make_unique<RecordingControl>(
        *view_, [this](std::function<void(StreamClient&)> work) { stream_.post(std::move(work)); },
        [this](std::string text) { note(std::move(text)); });
    buildMenu();
    setAcceptDrops(true);
    setAttribute(Qt::WA_InputMethodEnabled);  // an input method's commits type too
    resize(screen() ? clampedSize({400, 800}, screen()->availableGeometry().size())
                    : QSize(400, 800));
    // On another screen the window keeps its size where that screen has room for it.
    winId();
    // windowHandle() is null until the widget has a native window, which the winId() call above
    // brings about. Asking for the container's present size again makes resizeView() apply the new
    // screen's limits.
    connect(windowHandle(), &QWindow::screenChanged, this,
            [this] { resizeView(panned_->container().size()); });
    // Comes last, as it touches the end panel, the recording and the overlay text at once.
    reconnect();
}

// The handlers hold a bare pointer to this window. Stopping the stream and closing main_ in the
// body does both before any member is destroyed.
StreamWindow::~StreamWindow() {
    stream_.stop();
    main_.close();
}

void StreamWindow::buildMenu() {
    auto* bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    menus_ = std::make_unique<StreamMenus>(
        *bar, settings_,
        MenuHandlers{.act = [this](const KeyMeaning& meaning) { act(meaning); },
                     .calibrate = [this] { calibrate(); },
                     .hinge =
                         [this](int degrees) {
                             // Takes the same path as the slider, so an angle chosen from the menu
                             // also waits while an earlier one is unanswered.
                             hingeWanted_ = degrees;
                             sendHinge();
                         },
                     .modifierChosen =
                         [this](ShortcutModifier modifier) {
                             // The keyboard input keeps its own copy of the modifier and must be
                             // told; the text is refreshed because the help names the shortcuts
                             // with it.
                             keyboard_.setShortcutModifier(modifier);
                             refreshText();
                         },
                     .shutDown = options_.shutDown
                                     ? std::function<void()>([this] { shutDownSimulator(); })
                                     : nullptr});
}

void StreamWindow::markMenus() {
    // refreshText() ends up here too, and menus_ is null until buildMenu() has filled it.
    if (!menus_) return;
    menus_->mark({.mode = view_->sizeMode(),
                  .statistics = showStatistics_,
                  .fullScreen = isFullScreen(),
                  .onTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint),
                  .recording = recording_->running()});
}

// Also makes the first connection. The old stream is stopped before the state that belongs to it
// is cleared. The last hello is kept, so a new connection to a screen of the same size leaves the
// window's size alone.
void StreamWindow::reconnect() {
    main_.assertCurrent();
    stream_.stop();
    held_.clear();  // the host lets go of what a leaving headset held
    // The release messages this returns are dropped on purpose: the stream they would have gone to
    // has just been stopped.
    keyboard_.releaseAll();
    pinching_ = false;
    inUse_ = {};
    hingeWanted_.reset();
    // The old connection can no longer answer a hinge message, so a wait left standing would hold
    // back the next angle for nothing.
    hingeAwaited_ = false;
    view_->newStream();
    recording_->dropped();
    ending_.reset();
    endPanel_->hide();
    // Besides being shown, a non-empty status marks the connection as not ready yet, which
    // sayOnce() relies on. The ready and ended handlers clear it.
    status_ = "Connecting to " + targetText(options_.target) + "…";
    refreshText();
    // Each handler brings its news to the GUI thread; news of an earlier connection,
    // and all of it once the window is gone, is dropped.
    stream_.start([&](const std::shared_ptr<SerialQueue>& queue) {
        // Wraps a handler that takes the window as its first argument into one the client can
        // call. The values are taken as copies by the inner function, so a handler may move from
        // what it receives, as the picture's does.
        auto onGui = [&](auto deliver) {
            return stream_.onMain([this, deliver](auto... values) {
                main_.assertCurrent();
                deliver(*this, values...);
            });
        };
        StreamClient::Handlers handlers{
            .ready = onGui([](StreamWindow& window) {
                window.status_.clear();
                // The first statistics period counts from here, so the time spent connecting does
                // not dilute the drawing figures.
                window.periodStart_ = std::chrono::steady_clock::now();
                window.refreshText();
            }),
            .hello =
                onGui([](StreamWindow& window, const Hello& hello) { window.showHello(hello); }),
            .picture =
                onGui([](StreamWindow& window, std::shared_ptr<const client::Picture> picture) {
                    window.view_->show(std::move(picture));
                    // A new picture counts as the answer to a hinge message, just as a reported
                    // angle does, so a waiting angle can go out.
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
            .features = onGui(
                [](StreamWindow& window, const FeaturesInUse& inUse) { window.connected(inUse); }),
            .refused =
                onGui([](StreamWindow& window, const std::string& what) { window.problem(what); }),
            .clipboard = onGui([](StreamWindow& window, const std::string& text) {
                // The setting is read when the text arrives, so a change applies without a new
                // connection.
                window.clipboard_.fromDevice(text, window.settings_.takesClipboard());
            }),
            .recordingStarted = onGui([](StreamWindow& window, const std::filesystem::path& file) {
                window.recording_->started(file);
            }),
            .recorded = onGui([](StreamWindow& window, const StreamRecording::Summary& summary) {
                window.recording_->stopped(summary);
            }),
        };
        // The target, the TLS options and the settings are passed without being moved from,
        // because the next reconnect() needs them again. The features listed are those this side
        // speaks; the ones in use come back through the features handler.
        client::SessionSetup setup{.discovery = client::Discovery::standard(queue),
                                   .target = options_.target,
                                   .tls = options_.tls,
                                   .wire = {.features = StreamClient::spokenFeatures()},
                                   .remark = remark};
        auto client = std::make_shared<StreamClient>(*queue, std::move(setup), options_.settings,
                                                     std::move(handlers));
        client->start();
        return client;
    });
}

// The payload travels inside the posted closure, so the caller's buffer need not outlive the call.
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

// Takes the size wanted for the picture's area and works out the window's. With a container of
// 400x800 in a window of 400x830, the extra is 0x30, so a view of 500x700 asks for a window of
// 500x730. A 28 pixel title bar on an available area of 1440x900 leaves a limit of 1440x872.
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

// Does nothing without a screen or while the window is hidden. It reckons with the frame rather
// than the contents, because move() places the frame's corner.
void StreamWindow::keepOnScreen() {
    const QScreen* screen = this->screen();
    if (!screen || !isVisible()) return;
    const QRect frame(frameGeometry().topLeft(),
                      frameGeometry().size() - geometry().size() + size());
    const QPoint at = keptInside(frame, screen->availableGeometry());
    if (at != frame.topLeft()) move(at);
}

void StreamWindow::showHello(const Hello& hello) {
    // Compared before hello_ is overwritten. The first hello counts as a change; a later one of
    // the same size must not undo a size the user gave the window.
    const bool sizeChanged =
        !hello_ || hello_->width != hello.width || hello_->height != hello.height;
    hello_ = hello;
    setWindowTitle(QString::fromStdString(hello.name));
    // Once the host has reported an angle the kind stays foldable, and later hellos no longer
    // decide it.
    if (!foldable_) setKind(deviceKindOf(hello));
    view_->expectPicture({int(hello.width), int(hello.height)});
    // The width is used only when both measures are there and it is positive; anything else counts
    // as unknown.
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

// Needs a hello to have arrived. The slider's release meets this because sizeOwed_ is set only in
// showHello(), after hello_ is stored.
void StreamWindow::fitHello() {
    if (view_->sizeMode() != SizeMode::fit) {
        setSizeMode(view_->sizeMode());
        return;
    }
    // Fit: a window of the picture's shape, at most most of the screen's available area.
    const QScreen* screen = this->screen();
    const QSize room = screen ? screen->availableGeometry().size() * 0.8 : QSize(800, 800);
    // The tightest of three limits; the 1.0 keeps a small picture from being enlarged. For a
    // device of 1000x2000 on an available area of 1440x900, the room is 1152x720, the ratios are
    // 0.36 by height and 1.152 by width, and the view becomes 360x720.
    const double scale = std::min(
        {1.0, room.height() / double(hello_->height), room.width() / double(hello_->width)});
    resizeView(QSize(int(hello_->width * scale), int(hello_->height * scale)));
}

QSlider& StreamWindow::hinge() {
    return hingeRow_->slider();
}

void StreamWindow::setKind(DeviceKind kind) {
    // Called for every hinge report, so the menus are rebuilt only when the kind really changes.
    if (kind == kind_) return;
    kind_ = kind;
    menus_->build(kind_);  // its buttons, and the help's
    refreshText();
}

// The first report is what reveals the hinge row and makes the device a foldable. Angles are
// rounded for the slider: 89.6 sets it to 90.
void StreamWindow::showHinge(float degrees) {
    foldable_ = true;
    setKind(DeviceKind::foldable);
    hingeRow_->show();
    if (!hinge().isSliderDown())
        hinge().setValue(int(std::lround(degrees)));  // the user's hand wins
    hingeAnswered();
}

// Keeps at most one hinge message unanswered. If a drag passes 10, 20 and 30 before the first
// answer, 10 is sent at once, 30 overwrites 20 in hingeWanted_, and only 30 follows. Without the
// wait, a quick drag would queue up angles the user has already left.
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

// Pairs the stream's figures with the drawing figures for the same stretch. One reading of the
// clock closes this period and opens the next, so no time falls between them. The figures are kept
// even while the panel is hidden, so it has the last period's to show when switched on.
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

// Clearing the status takes away a "Connecting" line that may still stand; from here on ending_ is
// what marks the connection as gone, until reconnect() resets it.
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

// Rebuilds the whole overlay and the menu marks from the present state, keeping nothing from the
// last call, so it may be called at any time and as often as needed. It also drives the fading of
// notes, through the timer at its end.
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
    // No rows at all hides the panel, which differs from rows without figures: before the first
    // period the panel can be on while both sets of figures are still empty.
    view_->setPanel(showStatistics_
                        ? std::optional(statisticsRows(streamFigures_, drawFigures_, resolution))
                        : std::nullopt);
    if (showHelp_) {
        lines.push_back("Mouse: finger   Ctrl+drag: pinch   Wheel: crown");
        lines.push_back("Other keys type; drop photos, videos, links");
        const ShortcutModifier modifier = settings_.shortcutModifier();
        for (const Shortcut& shortcut : shortcuts()) {
            // Lists only the shortcuts that apply to this kind of device, which is why setKind()
            // refreshes the text.
            if (fits(shortcut, kind_))
                lines.push_back(keyText(shortcut, modifier) + ": " + std::string(shortcut.does));
        }
    }
    view_->setText(std::move(lines));
    markMenus();
    const auto now = std::chrono::steady_clock::now();
    view_->setNotes(notes_.shown(now));
    // Redrawn as a note fades, and idle until one starts to.
    if (const auto next = notes_.nextChange(now)) {
        // The wait is rounded up so that the timer is not set short of the change, and is never
        // under the fade step. A change 3.2 ms away gives 4 ms and so waits 50; one 1999.4 ms away
        // waits 2000.
        fading_->start(
            std::max(fadeStep, std::chrono::ceil<std::chrono::milliseconds>(*next - now)));
    } else {
        fading_->stop();
    }
}

// Saves the picture drawn last at its own size, without the overlay and whatever the window's
// size. Returns the file's path, or nothing after telling the user why.
std::optional<std::filesystem::path> StreamWindow::saveScreenshot() {
    main_.assertCurrent();
    auto picture = view_->current();
    if (!picture) {
        note("No picture to save yet.");
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bgr = picture->bgr();
    // QImage uses these bytes without copying them, so bgr must live until the image is saved. The
    // row length is given because QImage otherwise expects rows padded to four bytes: 1170 pixels
    // take 3510 bytes here, where it would assume 3512.
    const QImage image(bgr.data(), picture->width(), picture->height(), picture->width() * 3,
                       QImage::Format_BGR888);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The milliseconds keep two screenshots taken within the same second from sharing a name.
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
    markMenus();
}

// Returns while the ruler is still open. The dialog deletes itself on closing, so the returned
// pointer is good only until then.
CalibrationRuler* StreamWindow::calibrate() {
    main_.assertCurrent();
    const ViewLayout layout = view_->layout();
    // Where the density is unknown, the ruler starts from 96 logical pixels per inch.
    auto* ruler = new CalibrationRuler(layout.logicalPerInch.value_or(96), this);
    ruler->setAttribute(Qt::WA_DeleteOnClose);
    connect(ruler, &QDialog::accepted, this, [this, ruler] {
        // The monitor is looked up on acceptance, not on opening, so the density is stored for the
        // one the view is on by then.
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
            // Each turn builds on the last orientation asked for, which is kept here; no report
            // from the host feeds into it.
            orientation_ = rotated(orientation_, command == WindowCommand::rotateLeft);
            send(Kind::turn, TurnMessage{orientation_}.encode());
            // A foldable is sent the matching direction of gravity as well as the turn.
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
        case WindowCommand::record:
            toggleRecording();
            break;
        case WindowCommand::reconnect:
            reconnect();
            break;
        case WindowCommand::fullScreen:
            if (isFullScreen()) {
                showNormal();
            } else {
                showFullScreen();
            }
            break;
        case WindowCommand::leaveFullScreen:
            showNormal();
            break;
        case WindowCommand::alwaysOnTop:
            setWindowFlag(Qt::WindowStaysOnTopHint,
                          !windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            show();  // a window whose flags change is hidden
            // Changing a flag is no change of window state, so changeEvent() would not update this
            // mark as it does for full screen.
            markMenus();
            break;
        case WindowCommand::sendClipboard:
            // sendDesktops() returns the text for the user, so the outcome is noted whatever the
            // setting says.
            note(clipboard_.sendDesktops(settings_.sendsClipboard()));
            break;
        case WindowCommand::close:
            close();
            break;
        case WindowCommand::quit:
            QCoreApplication::quit();
            break;
    }
}

// Carries out a meaning chosen from a menu or by a key. A button is pressed and let go in one go
// here, as a menu has no release; keyPressEvent() handles buttons itself so that they stay down as
// long as the key.
void StreamWindow::act(const KeyMeaning& meaning) {
    main_.assertCurrent();
    if (auto button = std::get_if<SimButton>(&meaning)) {
        send(Kind::button, ButtonMessage{*button, true}.encode());
        send(Kind::button, ButtonMessage{*button, false}.encode());
    } else if (auto mode = std::get_if<SizeMode>(&meaning)) {
        setSizeMode(*mode);
    } else {
        perform(std::get<WindowCommand>(meaning));
    }
}

void StreamWindow::connected(const FeaturesInUse& inUse) {
    inUse_ = inUse;
    // Another connection may reach a host with other abilities, so each of these remarks may be
    // made once more.
    typingSaid_ = pinchSaid_ = dropSaid_ = false;
    clipboard_.connected(inUse.clipboard);
}

void StreamWindow::sayOnce(bool& said, std::string text) {
    // Not connected, or no longer: nothing reaches the device anyway.
    if (!status_.empty() || ending_) return;
    // The flag is set only when the note is really made. An attempt during connecting returns
    // above and leaves it unset, so the user is still told later.
    if (!std::exchange(said, true)) note(std::move(text));
}

// The single way out for typed input, whether from keys, an input method or the release on losing
// focus.
void StreamWindow::type(const std::vector<KeyboardInput::Message>& messages) {
    if (messages.empty()) return;
    if (!inUse_.keys) {
        // Nothing was pressed on the device, so the releases this returns are dropped as well.
        keyboard_.releaseAll();
        sayOnce(typingSaid_, "Typing does not reach this simulator: its host does not take keys.");
        return;
    }
    for (const auto& [kind, payload] : messages) send(kind, payload);
}

// Returns true when the event belongs to a pinch and must not reach the view, and false to let the
// view treat it as one finger. Ctrl matters only at the press: once begun, the pinch lasts until
// the left button is released, even if Ctrl is let go earlier.
bool StreamWindow::pinch(const QMouseEvent& event) {
    const auto at = fractionAt(view_->layout().place(view_->sizeMode()), event.position().x(),
                               event.position().y());
    switch (event.type()) {
        case QEvent::MouseButtonPress:
            // A pinch starts only with the left button, with Ctrl, and inside the picture. Another
            // button pressed during a pinch is swallowed, so the view does not add a finger of its
            // own.
            if (pinching_ || event.button() != Qt::LeftButton ||
                !event.modifiers().testFlag(Qt::ControlModifier) || !at || !at->inside())
                return pinching_;
            if (!inUse_.touches) {
                sayOnce(pinchSaid_,
                        "Pinching does not reach this simulator: its host takes one finger, so the "
                        "drag is one finger.");
                return false;
            }
            pinching_ = true;
            send(Kind::touches, pinchAt(TouchPhase::down, *at).encode());
            return true;
        case QEvent::MouseMove:
            // Moves need not be inside the picture, so a pinch goes on when the drag leaves its
            // edge.
            if (pinching_ && at) send(Kind::touches, pinchAt(TouchPhase::moved, *at).encode());
            return pinching_;
        case QEvent::MouseButtonRelease:
            if (!pinching_ || event.button() != Qt::LeftButton) return pinching_;
            pinching_ = false;
            if (at) send(Kind::touches, pinchAt(TouchPhase::up, *at).encode());
            return true;
        default:
            return false;
    }
}

// Handles each item by itself: a file that mediaOf() refuses gets its reason as a note and the
// rest still go. What planDrop() had already refused is reported last.
void StreamWindow::drop(const QMimeData& data) {
    main_.assertCurrent();
    if (!inUse_.media) {
        sayOnce(
            dropSaid_,
            "Dropped files and links do not reach this simulator: its host does not take them.");
        return;
    }
    const DropPlan plan = planDrop(data);
    for (const Dropped& item : plan.items) {
        if (const auto* file = std::get_if<DroppedFile>(&item)) {
            auto media = mediaOf(file->path);
            if (const auto* refused = std::get_if<std::string>(&media)) {
                note(*refused);
                continue;
            }
            send(Kind::media, std::get<MediaMessage>(media).encode());
        } else {
            send(Kind::url, UrlMessage{std::get<DroppedUrl>(item).url}.encode());
        }
        note(sentNote(item));
    }
    for (const std::string& refused : plan.refused) note(refused);
}

// Returning true keeps an event from the view. Keys, input method text and drags are sent on to
// this window, where its own event handlers take them; mouse events stay with the view unless
// pinch() claims them.
bool StreamWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        // A window in a container passes on no events to the widgets around it.
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            QCoreApplication::sendEvent(this, event);
            return true;
        case QEvent::InputMethodQuery: {
            auto* query = static_cast<QInputMethodQueryEvent*>(event);
            // Answers for the view that text input is enabled, so that an input method will work
            // while the view has the focus.
            if (query->queries().testFlag(Qt::ImEnabled)) query->setValue(Qt::ImEnabled, true);
            query->accept();
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return pinch(*static_cast<QMouseEvent*>(event));
        default:
            return QWidget::eventFilter(watched, event);
    }
}

// Tries a shortcut first, then a menu's key, and types into the device only what neither takes.
void StreamWindow::keyPressEvent(QKeyEvent* event) {
    const ShortcutModifier modifier = settings_.shortcutModifier();
    auto meaning = meaningOf(event->key(), event->modifiers(), modifier, kind_);
    if (meaning == KeyMeaning(WindowCommand::leaveFullScreen) && !isFullScreen())
        meaning.reset();  // the device's Escape
    if (meaning) {
        if (event->isAutoRepeat()) return;  // a held key holds its button; nothing repeats
        if (auto button = std::get_if<SimButton>(&*meaning)) {
            // insert() reports whether the button was new, so its press is sent once however many
            // presses arrive before the release.
            if (held_.insert(*button).second)
                send(Kind::button, ButtonMessage{*button, true}.encode());
        } else {
            act(*meaning);
        }
        return;
    }
    // Applies only when Meta is the shortcut modifier and the only chord modifier held; if no menu
    // answers to the key, it is typed.
    if (modifier == ShortcutModifier::meta &&
        chordModifiers(event->modifiers()) == Qt::MetaModifier && menus_->open(event->key()))
        return;
    type(keyboard_.press(event->key(), event->modifiers(), event->text()));
}

void StreamWindow::keyReleaseEvent(QKeyEvent* event) {
    // Whatever modifier came on meanwhile, a held button is let go.
    for (const Shortcut& shortcut : shortcuts()) {
        auto button = std::get_if<SimButton>(&shortcut.meaning);
        // Looks at the key alone. A key that is not holding a button now falls through and is
        // released as a typed one.
        if (shortcut.key != event->key() || !button || !held_.contains(*button)) continue;
        // Some platforms report a held key as repeated releases and presses. Such a release is
        // swallowed, but the button stays down.
        if (!event->isAutoRepeat()) {
            held_.erase(*button);
            send(Kind::button, ButtonMessage{*button, false}.encode());
        }
        return;
    }
    type(keyboard_.release(event->key()));
}

void StreamWindow::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text is typed; text still being composed is not sent.
    type(keyboard_.commit(event->commitString()));
    event->accept();
}

void StreamWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Judges the data alone. Whether the host takes drops is settled in drop(), where the user can
    // be told.
    if (mayTake(*event->mimeData())) event->acceptProposedAction();
}

void StreamWindow::dropEvent(QDropEvent* event) {
    drop(*event->mimeData());
    event->acceptProposedAction();
}

void StreamWindow::changeEvent(QEvent* event) {
    // Full screen can also be entered or left from outside perform(), for example by the window
    // system, so the mark is updated here for both.
    if (event->type() == QEvent::WindowStateChange) markMenus();
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            // The settings are looked up again whenever the window becomes active, to pick up
            // choices made elsewhere.
            followSettings();
        } else {
            // Keys still down when the keyboard goes elsewhere would stay down in the device.
            type(keyboard_.releaseAll());
        }
    }
    QWidget::changeEvent(event);
}

// Returns early when the choices match, so that merely switching windows does not rebuild the
// menus. The new settings are stored before the modifier, the menus and the help text are brought
// in line with them.
void StreamWindow::followSettings() {
    ViewerSettings kept = ViewerSettings::standard();
    if (kept.sameChoices(settings_)) return;
    settings_ = std::move(kept);
    keyboard_.setShortcutModifier(settings_.shortcutModifier());
    menus_->build(kind_);
    refreshText();
}

}  // namespace kestrow::viewer
