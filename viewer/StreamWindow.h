#pragma once

#include <QSlider>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "client/Session.h"
#include "qt/QtMainQueue.h"
#include "shared/Hello.h"
#include "shared/SimOrientation.h"
#include "viewer/ClipboardSync.h"
#include "viewer/DeviceKind.h"
#include "viewer/DrawStatistics.h"
#include "viewer/KeyboardInput.h"
#include "viewer/MonitorCalibration.h"
#include "viewer/NotesOverlay.h"
#include "viewer/QueuedClient.h"
#include "viewer/RecordingControl.h"
#include "viewer/Shortcuts.h"
#include "viewer/StreamClient.h"
#include "viewer/StreamMenus.h"
#include "viewer/ViewGeometry.h"
#include "viewer/ViewerSettings.h"

class QMimeData;

namespace kestrow::viewer {

class CalibrationRuler;
class HingeRow;
class PannedView;
class StreamEndPanel;
class StreamView;

struct StreamWindowOptions {
    client::Target target;
    std::shared_ptr<const TlsSettings> tls;
    SizeMode mode = SizeMode::fit;
    bool printFps = false;  // the statistics lines on standard output too
    std::optional<std::filesystem::path> latencyLog = {};  // each shown picture's glass to glass
    StreamClient::Settings settings = {};
    // Given by a device list: asks its hub to open the simulator again (Reopen), and
    // to shut it down (the window then closes). Without them the window's own
    // stream just connects again.
    std::function<void()> reopen = nullptr;
    std::function<void()> shutDown = nullptr;
};

// One opened simulator in a window: its picture, titled with its name, following
// each new hello (rotation, another screen; while the hinge slider is held, only
// once it is let go). The keyboard types into the device (KeyboardInput); the
// window's own keys (Shortcuts: behind MOD, the shortcut modifier) and the menus
// send the device's buttons and rotations (with the gravity a foldable feels), the
// slider its hinge angle, and switch size modes, full screen, always on top,
// statistics and help; Ctrl+drag pinches (PinchGesture), MOD+V sends the clipboard
// and the device's comes back (ClipboardSync), and dropped pictures, videos and
// links go to the device (DropTarget). What the host does not take is said once.
// MOD+R records the stream (RecordingControl). A lost connection shows its reason
// with a Reopen button; MOD+N reconnects. The window is never larger than its
// screen's available area: a larger picture (1:1, true size) is panned with
// scroll bars and the wheel; at a rotation or on another screen it keeps its
// top-left corner, moved only as far as it takes to stay on the screen. The
// window lives on the GUI thread; its stream client lives on a queue of its own
// ("stream"), and what the client reports comes back through the window's main
// queue.
class StreamWindow : public QWidget {
  public:
    explicit StreamWindow(StreamWindowOptions options);
    ~StreamWindow() override;

    // Connects, after closing the connection there was.
    void reconnect();
    // Writes the picture shown to a PNG file in the user's pictures folder; the file,
    // or nothing (with the reason in the window) when there is no picture or it fails.
    std::optional<std::filesystem::path> saveScreenshot();
    void perform(WindowCommand command);
    // A key's meaning as a menu item carries it out: a button is pressed and let go.
    void act(const KeyMeaning& meaning);
    // Sends what a drop holds that the device takes, and says what it did.
    void drop(const QMimeData& data);
    // Asks the device list's hub to shut the simulator down, and closes; only in a
    // window a device list opened.
    void shutDownSimulator();
    // Opens the ruler that measures the monitor's density (the window's child, gone
    // when closed); saved, the density is kept for the monitor and True Size uses it.
    CalibrationRuler* calibrate();
    // File → Record: starts recording the stream into the videos folder, or stops it.
    void toggleRecording();
    const RecordingControl& recording() const { return *recording_; }

    StreamView& view() { return *view_; }
    // The foldable's hinge: shown once the host reports an angle.
    QSlider& hinge();
    HingeRow& hingeRow() { return *hingeRow_; }
    PannedView& panned() { return *panned_; }
    // Shown once the stream ended: why, and Reopen.
    StreamEndPanel& endPanel() { return *endPanel_; }
    const std::optional<Hello>& hello() const { return hello_; }
    // The connection's end, when it has ended.
    const std::optional<client::Ending>& ending() const { return ending_; }
    // Problems and outcomes shown, the newest last.
    std::deque<std::string> notes() const { return notes_.texts(); }
    StreamMenus& menus() { return *menus_; }
    // The features of the current connection that change what the window does.
    const FeaturesInUse& inUse() const { return inUse_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void buildMenu();
    void markMenus();
    void type(const std::vector<KeyboardInput::Message>& messages);
    // The view's mouse with Ctrl held pinches; true when the event was the pinch's.
    bool pinch(const QMouseEvent& event);
    void connected(const FeaturesInUse& inUse);
    void sayOnce(bool& said, std::string text);
    // The choices another window made meanwhile, once this one is active again.
    void followSettings();
    void send(Kind kind, Bytes payload);
    void setSizeMode(SizeMode mode);
    void showHello(const Hello& hello);
    void fitHello();  // the window to the latest hello's picture
    // The window's size for a view of that size, within its screen's available area,
    // and its frame kept on the screen.
    void resizeView(QSize view);
    void keepOnScreen();
    // The angle wanted, unless one sent is still unanswered: a picture, or the
    // host's report of its angle, answers it.
    void sendHinge();
    void hingeAnswered();
    void showHinge(float degrees);
    void setKind(DeviceKind kind);  // the Device menu and the help follow it
    void problem(const std::string& what);
    void statistics(const client::StreamStatistics::Period& stream);
    void ended(const client::Ending& ending);
    void note(std::string text);
    void refreshText();

    StreamWindowOptions options_;
    MonitorCalibration calibration_ = MonitorCalibration::standard();
    ViewerSettings settings_ = ViewerSettings::standard();
    KeyboardInput keyboard_{settings_.shortcutModifier()};
    ClipboardSync clipboard_{[this](Kind kind, Bytes payload) { send(kind, std::move(payload)); }};
    QtMainQueue main_;
    QueuedClient<StreamClient> stream_{"stream",
                                       main_.poster()};  // after main_, whose poster it takes
    StreamView* view_ = nullptr;                         // in panned_
    PannedView* panned_ = nullptr;                       // children
    HingeRow* hingeRow_ = nullptr;
    StreamEndPanel* endPanel_ = nullptr;
    QTimer* fading_ = nullptr;                     // redraws the notes when one fades
    std::unique_ptr<StreamMenus> menus_;           // on the window's menu bar
    std::unique_ptr<RecordingControl> recording_;  // draws on view_
    std::optional<Hello> hello_;
    std::optional<client::Ending> ending_;
    SimOrientation orientation_ = SimOrientation::portrait;
    // A drag asks for an angle at every pointer move; each one the host takes
    // makes it check its screens, and may switch them.
    std::optional<int> hingeWanted_;  // not yet sent
    bool hingeAwaited_ = false;       // an angle was sent and not yet answered
    bool sizeOwed_ = false;           // a hello's size came while the slider was held
    bool foldable_ = false;           // its host reports a hinge angle: it feels gravity too
    std::set<SimButton> held_;        // pressed with a key, not yet released
    DeviceKind kind_ = DeviceKind::phone;
    FeaturesInUse inUse_;      // of the current connection, once it is ready
    bool pinching_ = false;    // a Ctrl+drag's two contacts are down
    bool typingSaid_ = false;  // that the host takes no typing, once a connection
    bool pinchSaid_ = false;   // that the host takes one finger only
    bool dropSaid_ = false;    // that the host takes no files and links
    std::string status_;
    NotesOverlay notes_;
    std::optional<client::StreamStatistics::Period> streamFigures_;
    std::optional<DrawStatistics::Period> drawFigures_;
    std::chrono::steady_clock::time_point periodStart_;
    bool showStatistics_ = false;
    bool showHelp_ = false;
};

}  // namespace kestrow::viewer
