#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/SerialQueue.h"
#include "base/Timer.h"
#include "hub/BrowserGateway.h"
#include "hub/HubStatus.h"
#include "hub/SimulatorControl.h"
#include "log/LineSummary.h"
#include "log/RefusalSummary.h"
#include "platform/ConcurrentQueue.h"
#include "platform/Defaults.h"
#include "platform/TransportListener.h"
#include "shared/JsonCodec.h"
#include "shared/Kind.h"
#include "shared/TlsSettings.h"
#include "shared/Wire.h"

namespace kestrow {

// What a hub needs beyond its key; tests shorten the times and pick the programs.
struct HubSettings {
    std::string serviceName = "Mac";                // this computer's name on the network
    std::chrono::milliseconds refreshPeriod{3000};  // re-listing while a headset or stream is there
    std::chrono::milliseconds announceWait{
        4000};                             // a ready listener's service should be added by then
    std::filesystem::path streamProgram;   // empty: this executable
    std::filesystem::path gatewayProgram;  // the browser gateway; empty: none
    std::chrono::milliseconds gatewayRestartWait{60000};  // between starts of a gateway that ends
    Defaults defaults = Defaults::standard();             // keeps the record of copied builds
    // The largest message a headset sends the hub is a deploy's JSON.
    WireSettings wire{.receiveLimit = jsonSizeLimit};
    std::shared_ptr<Announcer> announcer;  // none: Announcer::standard()
    // Connections ended before pairing are logged as one sum per period.
    std::chrono::milliseconds refusalPeriod{10000};
};

// The server of the hub role: announces "_kestrow-hub._tcp", pairs headsets that
// hold the key, keeps one Wire per paired headset, carries out their open,
// shutdown and deploy requests through SimulatorControl and tells them the hub state
// whenever it changes; reports its condition through onStatus.
//
// Everything runs on the "hub" queue; blocking tool runs on the concurrent
// "simctl" queue, listings on the "listing" queue beside it. create() and
// start() are called on the owner's thread, stop() from any thread; the last
// reference may be dropped on any thread (the hub is then released on its own
// queue).
class Hub : public std::enable_shared_from_this<Hub> {
  public:
    using Settings = HubSettings;
    static constexpr std::string_view serviceType = "_kestrow-hub._tcp";
    // Paired headsets at once; one more is closed with the text below, which its
    // wearer sees.
    static constexpr std::size_t maximumHeadsets = 8;
    static constexpr std::string_view tooManyHeadsets =
        "This computer already serves 8 headsets. Close Kestrow on one of them, then try again.";

    // Creates the listener. Throws kestrow::Error (the listener's) when it cannot.
    static std::shared_ptr<Hub> create(const PreSharedKey& key, Settings settings = {});
    ~Hub();
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;

    // Called on the hub queue with a copy of the status after every change. Set
    // before start().
    std::function<void(HubStatus)> onStatus;

    // Announces the service, listens and starts the refresh timer. Once.
    void start();
    // Why the headsets' connections end when the hub does.
    static constexpr std::string_view codeChanged = "The pairing code was changed";
    static constexpr std::string_view stopped = "The hub stopped";

    // Ends the hub for good: no more status, the streams and the browser gateway
    // asked to terminate, every headset closed with the reason given. Returns at once.
    void stop(std::string_view reason = codeChanged);

    // Runs the browser gateway (when the settings name one) or ends it; on until
    // told otherwise. From any thread, before start() too; returns at once.
    void setBrowserAccess(bool on);

    // From any thread: the port is bound at create() and never changes.
    std::uint16_t port() const;
    std::shared_ptr<SerialQueue> queue() const { return queue_; }

  private:
    Hub(Settings settings);

    // The rest, and the destructor, on the hub queue.
    void setUp(const PreSharedKey& key);

    void listenerChanged(TransportListener::State state, const std::optional<NetworkError>& error);
    void announced();
    void accept(std::shared_ptr<Connection> connection);
    // events: what the connection reported before it paired.
    void paired(const std::shared_ptr<Wire>& wire, const std::string& remote,
                const std::vector<std::string>& events);
    void closed(Wire* key, const std::weak_ptr<Wire>& wire, const std::string& reason);
    void dispatch(Kind kind, ByteView payload);
    void tick();
    void report();
    void publish();

    // Declared first so that everything that runs on the queues goes before them.
    const std::shared_ptr<SerialQueue> queue_;
    // Shared with the simulator control, which may outlive the hub for the rest
    // of a callback that was running when the hub was let go.
    const std::shared_ptr<ConcurrentQueue> work_;
    // Listings run on a lane of their own: one at a time, never behind a tool run.
    const std::shared_ptr<ConcurrentQueue> listing_;
    const Settings settings_;

    HubStatus status_;
    std::shared_ptr<Announcer> announcer_;
    std::shared_ptr<TransportListener> listener_;
    std::map<Wire*, std::shared_ptr<Wire>> headsets_;
    bool saidFull_ = false;  // a headset past maximumHeadsets was logged
    std::shared_ptr<SimulatorControl> simulators_;
    std::shared_ptr<BrowserGateway> gateway_;
    bool browserAccess_ = true;
    bool started_ = false;
    std::optional<Bytes> lastSent_;
    RefusalSummary refusals_;
    LineSummary headsetLines_;  // a paired headset may connect and leave as often as it likes
    Timer timer_;
    Timer announceCheck_;
};

}  // namespace kestrow
