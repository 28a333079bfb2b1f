#pragma once

#include <QWidget>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "client/HubClient.h"
#include "qt/QtMainQueue.h"
#include "viewer/DeviceListModel.h"
#include "viewer/QueuedClient.h"
#include "viewer/ReconnectBackoff.h"
#include "viewer/ViewGeometry.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace kestrow::viewer {

class StreamWindow;

struct DeviceListOptions {
    client::Target hub;  // its name (--hub) or address (--to); neither: the only hub found
    std::shared_ptr<const TlsSettings> tls;  // the pairing code's, for the hub and every stream
    SizeMode mode = SizeMode::fit;           // of the stream windows
    bool printFps = false;
    client::HubClient::Settings settings = {};
    // Asks the user for the code again when the hub refused it: Reconnect then
    // pairs with the new one (nothing: with the same).
    std::function<std::optional<PreSharedKey>()> askForKey;
    // How long an opened simulator's streaming host may take to appear.
    std::chrono::milliseconds streamLookFor{30000};
};

// The hub's simulators in a window: a row per simulator with its state, busy mark
// and problem as each hub state arrives, the offered build, and per row the
// buttons Open (a stream window once the hub shows it booted), Shut Down and
// Deploy. What the requests came to, and a lost connection with a Reconnect
// button, are shown above the list; a lost hub is tried again by itself, after
// waits that grow ("Reconnecting…"). An address field takes a hub's host:port
// that discovery does not find. Stream windows open beside the list, on its screen;
// one whose simulator was shut down from here closes, and its Reopen asks the hub to
// open the simulator again. The window and its stream windows live on the
// GUI thread; the hub client on a queue of its own ("hub"), whose news comes back
// through the window's main queue.
class DeviceListWindow : public QWidget {
  public:
    explicit DeviceListWindow(DeviceListOptions options);
    ~DeviceListWindow() override;

    // Connects, after closing the connection there was.
    void reconnect();

    const DeviceListModel& model() const { return model_; }
    const std::optional<client::Ending>& ending() const { return ending_; }
    // Outcomes and problems shown, the newest last.
    const std::deque<std::string>& notes() const { return notes_; }
    // What shows above the list: the connection's state, or the notes.
    QString status() const;
    QLineEdit& address() { return *address_; }
    // The stream window of a simulator opened from here, if any.
    StreamWindow* stream(const std::string& id) const;
    // A row's button: "open", "shutdown" or "deploy" (the widget's object name is that, ":", the
    // id).
    QPushButton* button(const std::string& action, const std::string& id) const;

  private:
    void state(const HubState& state);
    void ended(const client::Ending& ending);
    void connectToAddress();
    void placeBeside(StreamWindow& window) const;
    void closeStream(const std::string& id);  // once its simulator is shut down from here
    void open(const std::string& id);
    void reopen(const std::string& id);  // a stream window's Reopen
    void shutDown(const std::string& id);
    void request(Kind kind, const std::string& id);  // to the hub
    void deploy(const std::string& id);
    void watch(const std::string& id);
    void note(std::string text);
    void refresh();
    QWidget* rowButtons(int at, const std::string& id);

    DeviceListOptions options_;
    DeviceListModel model_;
    QtMainQueue main_;
    QueuedClient<client::HubClient> hub_{"hub",
                                         main_.poster()};  // after main_, whose poster it takes
    QLabel* status_ = nullptr;                             // children
    QPushButton* reconnect_ = nullptr;
    QLineEdit* address_ = nullptr;
    QTimer* retry_ = nullptr;
    ReconnectBackoff backoff_;
    QTableWidget* table_ = nullptr;
    QLabel* build_ = nullptr;
    std::optional<client::Ending> ending_;
    std::deque<std::string> notes_;
    std::map<std::string, std::unique_ptr<StreamWindow>> streams_;  // by id
};

}  // namespace kestrow::viewer
