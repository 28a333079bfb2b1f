#include "hub/Hub.h"

#include "base/Weak.h"
#include "log/Log.h"
#include "platform/ComputerName.h"
#include "platform/Places.h"
#include "shared/ControlMessages.h"
#include "shared/JsonCodec.h"
#include "shared/NetworkError.h"
#include "shared/Pairing.h"

namespace kestrow {

namespace {

// Why headsets cannot find the hub, for the user. Avahi is what announces the
// hub beyond this computer; without it only headsets on this computer find it.
const std::string noAvahiText =
    "Vision Pro can't find this computer yet: no Avahi daemon answers, so headsets on the network "
    "cannot "
    "find this computer. Start it with \"sudo systemctl enable --now avahi-daemon\", then quit "
    "Kestrow and "
    "open it again.";
const std::string notAnnouncedText =
    "Vision Pro can't find this computer yet: the Avahi daemon has not announced Kestrow on the "
    "network. "
    "Check that it runs (\"systemctl status avahi-daemon\"), then quit Kestrow and open it again.";

// Why the listener cannot serve headsets, for the user; text is the error's details.
std::string listenFailureText(const std::optional<NetworkError>& error, const std::string& text,
                              bool avahi) {
    const bool dnsService = error && error->domain == NetworkError::Domain::dnsService;
    if (dnsService && error->code == dnsServiceError::policyDenied) {
        // The daemon answers, and its configuration or the bus policy refuses.
        return "Vision Pro can't find this computer yet: the Avahi daemon refuses to announce "
               "Kestrow (" +
               text +
               "). Allow publishing in /etc/avahi/avahi-daemon.conf "
               "(\"disable-user-service-publishing=no\") and restart it with \"sudo systemctl "
               "restart avahi-daemon\", then quit Kestrow and open it again.";
    }
    if (dnsService && error->code == dnsServiceError::unknown && !avahi) {
        // The local registry could not write its entry in the runtime folder; its text names
        // the place.
        return "Vision Pro can't find this computer. " + error->text +
               ". Make that folder writable, or set XDG_RUNTIME_DIR to a folder of your own, then "
               "quit Kestrow and open it again.";
    }
    return "Can't listen for Vision Pro. Quit Kestrow and open it again. Error: " + text;
}

// A headset with this many unfinished sends has stopped reading: it is dropped
// rather than letting its backlog grow.
constexpr int stalledSends = 32;

// What a connection says before it pairs, kept for the log until it does.
constexpr std::size_t heldEvents = 16;

}  // namespace

std::shared_ptr<Hub> Hub::create(const PreSharedKey& key, Settings settings) {
    // A plain new, because the constructor is private and the pointer needs the deleter below.
    auto* raw = new Hub(std::move(settings));
    auto queue = raw->queue_;
    // Released on its own queue, where its listener and connections live. The
    // deleter holds the queue only while it deletes: callbacks on that queue keep
    // the hub's control block, and with it the deleter, alive for a while.
    std::shared_ptr<Hub> hub(raw, [](Hub* hub) {
        // A copy, since the delete destroys the hub's own queue_ member while the queue is still
        // in use here.
        const auto queue = hub->queue_;
        if (queue->isCurrent()) {
            delete hub;
            // Released from a callback on the queue (a headset's request that held
            // the last reference): its callers, the connection among them, still
            // use the queue once it returns. Its last reference goes after them.
            queue->post([queue] {});
        } else {
            queue->sync([hub] { delete hub; });
        }
    });
    // setUp() calls shared_from_this(), which throws until a shared_ptr owns the hub, so this
    // cannot move into the constructor.
    queue->sync([&] { hub->setUp(key); });
    return hub;
}

Hub::Hub(Settings settings)
    : queue_(std::make_shared<SerialQueue>("hub")),
      work_(std::make_shared<ConcurrentQueue>("simctl", 4)),
      listing_(std::make_shared<ConcurrentQueue>("listing", 1)),
      settings_(std::move(settings)),
      refusals_(*queue_, settings_.refusalPeriod),
      headsetLines_(*queue_, settings_.refusalPeriod) {}

void Hub::setUp(const PreSharedKey& key) {
    queue_->assertCurrent();
    announcer_ = settings_.announcer ? settings_.announcer : Announcer::standard();
    listener_ = std::make_shared<TransportListener>(
        *queue_, Pairing::tls(key),
        TransportListener::Service{settings_.serviceName, std::string(serviceType)}, announcer_);
    const auto program =
        settings_.streamProgram.empty() ? places::executable() : settings_.streamProgram;
    simulators_ = std::make_shared<SimulatorControl>(queue_, work_, listing_, program, key,
                                                     settings_.defaults);
    simulators_->onChange = weakly(shared_from_this(), [](Hub& hub) { hub.publish(); });
    if (!settings_.gatewayProgram.empty()) {
        // The name on the network is the host name's first label, as Avahi makes it.
        const std::string host = hostName();
        gateway_ = std::make_shared<BrowserGateway>(
            queue_,
            BrowserGateway::Settings{.program = settings_.gatewayProgram,
                                     .name = settings_.serviceName,
                                     .hostName = host.substr(0, host.find('.')),
                                     .restartWait = settings_.gatewayRestartWait},
            key);
        gateway_->onChange = weakly(shared_from_this(), [](Hub& hub) { hub.report(); });
    }
}

Hub::~Hub() {
    queue_->assertCurrent();
    if (listener_) listener_->cancel();
    gateway_.reset();
    simulators_.reset();
    auto headsets = std::move(headsets_);
    for (auto& [key, wire] : headsets) wire->close(std::string(Wire::disconnected));
}

std::uint16_t Hub::port() const {
    return listener_->port();
}

void Hub::start() {
    queue_->sync([this] {
        auto self = shared_from_this();
        listener_->newConnectionHandler =
            weakly(self, [](Hub& hub, std::shared_ptr<Connection> connection) {
                hub.accept(std::move(connection));
            });
        listener_->stateHandler = weakly(self, [](Hub& hub, TransportListener::State state,
                                                  const std::optional<NetworkError>& error) {
            hub.listenerChanged(state, error);
        });
        listener_->serviceHandler =
            weakly(self, [](Hub& hub, const std::string&) { hub.announced(); });
        listener_->troubleHandler = [](const std::string& line) { log(line); };
        listener_->start();
        timer_ = queue_->every(settings_.refreshPeriod, settings_.refreshPeriod,
                               weakly(self, [](Hub& hub) { hub.tick(); }));
        started_ = true;
        if (gateway_) gateway_->setOn(browserAccess_);
    });
}

void Hub::setBrowserAccess(bool on) {
    queue_->post([self = shared_from_this(), on] {
        self->browserAccess_ = on;
        if (self->started_ && self->gateway_) self->gateway_->setOn(on);
    });
}

void Hub::stop(std::string_view reason) {
    queue_->post([self = shared_from_this(), reason = std::string(reason)] {
        self->onStatus = nullptr;
        self->timer_.cancel();
        self->announceCheck_.cancel();
        self->listener_->cancel();
        self->simulators_->stopStreams();
        self->gateway_.reset();
        auto headsets = self->headsets_;
        for (auto& [key, wire] : headsets) wire->close(reason);
    });
}

void Hub::listenerChanged(TransportListener::State state,
                          const std::optional<NetworkError>& error) {
    queue_->assertCurrent();
    using State = TransportListener::State;
    if (state == State::waiting || state == State::failed) {
        const std::string text = error ? details(*error) : std::string("unknown error");
        log("Hub can't listen: " + text);
        status_.isReady = false;
        status_.failure = listenFailureText(error, text, announcer_->reachesNetwork());
        report();
    } else if (state == State::ready) {
        announceCheck_.cancel();
        announceCheck_ =
            queue_->after(settings_.announceWait, weakly(shared_from_this(), [](Hub& hub) {
                              if (hub.status_.isReady || hub.status_.failure) return;
                              log("Not announced on the network yet");
                              hub.status_.failure = notAnnouncedText;
                              hub.report();
                          }));
        report();
    }
}

void Hub::announced() {
    queue_->assertCurrent();
    // An announcement that stays on this computer counts as a failure unless localChosen() holds.
    // isReady and failure are changed together here and in listenerChanged(), so the status does
    // not show both at once.
    if (!announcer_->reachesNetwork() && !Announcer::localChosen()) {
        log("Announced on this computer only: no Avahi daemon answers");
        status_.isReady = false;
        status_.failure = noAvahiText;
    } else {
        log("Announced on the network");
        status_.isReady = true;
        // Also takes back the text the timer set when the announcement comes later than
        // announceWait.
        status_.failure.reset();
    }
    report();
}

void Hub::accept(std::shared_ptr<Connection> connection) {
    queue_->assertCurrent();
    const std::string remote = connection->remoteEndpoint();
    auto wire = std::make_shared<Wire>(std::move(connection), *queue_, settings_.wire);
    // The callbacks stored in the wire hold it weakly; a shared_ptr there would make the wire own
    // itself and never be released.
    std::weak_ptr<Wire> weakWire = wire;
    auto self = shared_from_this();
    // A connection's commentary is logged once it pairs: a stranger's connections
    // are only counted, so that they cannot grow the log.
    auto held = std::make_shared<std::vector<std::string>>();
    wire->onEvent = [held](const std::string& text) {
        // Keeps the first 16 texts; further ones before pairing are dropped.
        if (held->size() < heldEvents) held->push_back(text);
    };
    wire->onReady = weakly(self, [weakWire, remote, held](Hub& hub) {
        if (auto wire = weakWire.lock()) hub.paired(wire, remote, *held);
    });
    wire->onMessage = weakly(
        self, [](Hub& hub, Kind kind, const Bytes& payload) { hub.dispatch(kind, payload); });
    // The raw pointer serves only as the key into headsets_, so the entry can be found even when
    // weakWire no longer locks.
    wire->onClose = weakly(self, [key = wire.get(), weakWire](Hub& hub, const std::string& reason) {
        hub.closed(key, weakWire, reason);
    });
    wire->start();
}

void Hub::paired(const std::shared_ptr<Wire>& wire, const std::string& remote,
                 const std::vector<std::string>& events) {
    queue_->assertCurrent();
    if (headsets_.size() >= maximumHeadsets) {
        // Said once until a headset leaves: the refusals count the rest.
        if (!saidFull_)
            log("Headset refused: " + std::string(tooManyHeadsets) + " (" + remote + ")");
        saidFull_ = true;
        wire->close(std::string(tooManyHeadsets));
        return;
    }
    const std::string prefix = "Headset connection " + remote + ": ";
    for (const auto& text : events) headsetLines_.add("Headset connection", prefix + text);
    wire->onEvent = weakly(shared_from_this(), [prefix](Hub& hub, const std::string& text) {
        hub.headsetLines_.add("Headset connection", prefix + text);
    });
    headsetLines_.add("Headset paired", "Headset paired: " + remote);
    headsets_[wire.get()] = wire;
    lastSent_.reset();
    status_.mismatch.reset();
    status_.outdated.reset();
    report();
    simulators_->refresh();
}

void Hub::closed(Wire* key, const std::weak_ptr<Wire>& wire, const std::string& reason) {
    queue_->assertCurrent();
    bool changed = false;
    if (auto closing = wire.lock(); closing && closing->mismatch()) {
        changed = status_.mismatch != reason || status_.outdated != closing->mismatch();
        status_.mismatch = reason;
        status_.outdated = closing->mismatch();
    }
    if (headsets_.erase(key) > 0) {
        saidFull_ = false;
        headsetLines_.add("Headset left", "Headset left: " + reason);
        changed = true;
    } else {
        refusals_.count();
    }
    // A refusal alone changes nothing the owner shows.
    if (changed) report();
}

void Hub::dispatch(Kind kind, ByteView payload) {
    queue_->assertCurrent();
    if (kind == Kind::deploy) {
        if (auto deployment = decodeJSON<Deployment>(payload)) simulators_->deploy(*deployment);
        return;
    }
    if (kind != Kind::open && kind != Kind::shutdown) return;
    const std::string id = SimulatorMessage::decode(payload).id;
    const SimDevice* device = simulators_->device(id);
    if (!device) return;
    // A copy: the operation may replace the listing it came from.
    const SimDevice chosen = *device;
    if (kind == Kind::open) {
        simulators_->open(chosen);
    } else {
        simulators_->shutdown(chosen);
    }
}

void Hub::tick() {
    queue_->assertCurrent();
    // With no headset paired and no stream running, nobody needs a newer listing, so the tool is
    // not run.
    if (!headsets_.empty() || simulators_->hasStreams()) simulators_->refresh();
}

void Hub::report() {
    queue_->assertCurrent();
    status_.headsets = static_cast<int>(headsets_.size());
    status_.open = simulators_->openNames();
    status_.problems = simulators_->problemLines();
    status_.browser = gateway_ ? gateway_->status() : BrowserStatus{};
    if (onStatus) onStatus(status_);
}

void Hub::publish() {
    queue_->assertCurrent();
    // Comes before the checks below, so the owner is told even when the state cannot be encoded or
    // equals the last one sent.
    report();
    Bytes bytes;
    try {
        bytes = encodeJSON(simulators_->state());
    } catch (const std::exception& error) {
        log(std::string("Hub state not sent: ") + error.what());
        return;
    }
    // Most periodic listings need not differ from the one before; comparing the encoded bytes
    // spares the headsets a repeat.
    if (lastSent_ == bytes) return;
    lastSent_ = bytes;
    // A copy for the same reason as in stop(): closing a wire may erase its entry.
    auto headsets = headsets_;
    for (auto& [key, wire] : headsets) {
        // With 31 sends pending the state still goes out; with 32 the wire is closed instead.
        if (wire->pending() >= stalledSends) {
            wire->close("The headset stopped reading");
            continue;
        }
        wire->send(Kind::devices, bytes);
    }
}

}  // namespace kestrow
