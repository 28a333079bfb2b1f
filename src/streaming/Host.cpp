#include "streaming/Host.h"

#include <algorithm>

#include "base/Error.h"
#include "base/Weak.h"
#include "log/Log.h"
#include "platform/FreedMemory.h"
#include "platform/TransportListener.h"
#include "shared/ControlMessages.h"
#include "shared/Features.h"
#include "shared/Hello.h"
#include "shared/JsonCodec.h"
#include "shared/Pairing.h"

namespace kestrow {

namespace {

const std::string serviceType = "_kestrow._tcp";

void sendHinge(Wire& wire, float degrees) {
    wire.send(Kind::hinge, HingeMessage{degrees}.encode());
}

std::string tooManyPeers(std::size_t count) {
    return "This simulator already streams to " + std::to_string(count) +
           " viewers. Close one of them, then try again.";
}

}  // namespace

std::shared_ptr<Host> Host::create(std::unique_ptr<HostBridge> bridge, std::string model,
                                   std::vector<Display> displays, const PreSharedKey& key,
                                   Settings settings) {
    const bool hasTwoScreens = displays.size() > 1;
    std::shared_ptr<Host> host(
        new Host(std::move(bridge), std::move(model), std::move(settings), hasTwoScreens));
    auto queue = host->queue_;
    try {
        queue->sync([&] { host->setUp(displays, key); });
    } catch (...) {
        queue->sync([&] { host.reset(); });
        throw;
    }
    return host;
}

Host::Host(std::unique_ptr<HostBridge> bridge, std::string model, Settings settings,
           bool hasTwoScreens)
    : queue_(std::make_shared<SerialQueue>("host")),
      tools_(std::make_unique<SerialQueue>("tools")),
      settings_(std::move(settings)),
      bridge_(std::move(bridge)),
      model_(std::move(model)),
      refusals_(*queue_, settings_.refusalPeriod),
      headsetLines_(*queue_, settings_.refusalPeriod),
      posture_(std::make_shared<PostureLink>(queue_, *tools_, *bridge_, settings_,
                                             static_cast<PostureLink::Owner&>(*this))),
      pipeline_(std::make_shared<FramePipeline>(queue_, *bridge_, settings_, hasTwoScreens)),
      input_(
          std::make_shared<InputInjector>(queue_, *tools_, *bridge_, *posture_, settings_, model_)),
      deviceInput_(std::make_shared<DeviceInput>(queue_, *tools_, *bridge_, settings_)) {}

void Host::setUp(const std::vector<Display>& displays, const PreSharedKey& key) {
    queue_->assertCurrent();
    // The accepted sockets get no-delay, keep-alive after 5 idle seconds and the
    // interactive-video class, as the hub's do.
    listener_ = std::make_shared<TransportListener>(
        *queue_, Pairing::tls(key), TransportListener::Service{bridge_->udid(), serviceType},
        settings_.announcer);
    auto active = std::find_if(displays.begin(), displays.end(),
                               [](const Display& d) { return d.active == true; });
    show(active != displays.end() ? *active : displays.front());
}

Host::~Host() {
    queue_->assertCurrent();
    // The process never releases its Host; tests do, and leave nothing running.
    for (const Peer& peer : std::exchange(peers_, {}))
        peer.wire->close(std::string(Wire::disconnected));
    if (listener_) listener_->cancel();
    if (bridge_) bridge_->stop();
}

void Host::start(ListenerFailed listenerFailed) {
    queue_->assertCurrent();
    listener_->newConnectionHandler =
        weakly(shared_from_this(), [](Host& host, std::shared_ptr<Connection> connection) {
            host.accept(std::move(connection));
        });
    listener_->stateHandler = [listenerFailed = std::move(listenerFailed)](
                                  TransportListener::State state,
                                  const std::optional<NetworkError>& error) {
        if (state == TransportListener::State::ready) {
            log("Ready to stream");
        } else if (state == TransportListener::State::failed) {
            const std::string reason = error ? details(*error) : std::string("unknown error");
            log("Listener failed: " + reason);
            listenerFailed(reason);
        }
    };
    listener_->start();
    pipeline_->start();
}

void Host::accept(std::shared_ptr<Connection> connection) {
    queue_->assertCurrent();
    const std::string remote = connection->remoteEndpoint();
    auto wire = std::make_shared<Wire>(std::move(connection), *queue_, settings_.wire);
    std::weak_ptr<Wire> weakWire = wire;
    auto self = shared_from_this();
    auto paired = std::make_shared<bool>(false);
    const InputInjector::Peer number = nextPeer_++;
    wire->onReady = weakly(self, [weakWire, remote, paired, number](Host& host) {
        *paired = true;
        if (auto wire = weakWire.lock()) host.connected(wire, remote, number);
    });
    wire->onMessage = weakly(self, [weakWire, number](Host& host, Kind kind, const Bytes& payload) {
        if (auto wire = weakWire.lock()) host.dispatch(*wire, number, kind, payload);
    });
    wire->onClose = weakly(self, [weakWire, paired](Host& host, const std::string& reason) {
        if (auto wire = weakWire.lock()) host.disconnected(wire, reason, *paired);
    });
    wire->start();
}

void Host::show(const Display& display) {
    queue_->assertCurrent();
    input_->endTouch();
    pipeline_->show(display);
}

void Host::connected(const std::shared_ptr<Wire>& wire, const std::string& remote,
                     InputInjector::Peer number) {
    queue_->assertCurrent();
    const bool isViewer = wire->uses(feature::viewers);
    // The newest headset wins, but only once it has shown it holds the key: a
    // connection that never gets through the handshake cannot end the stream.
    // Viewers join beside the others and are never replaced.
    auto replaced = std::find_if(peers_.begin(), peers_.end(),
                                 [&](const Peer& peer) { return !isViewer && !peer.isViewer; });
    const std::size_t staying = peers_.size() - (replaced != peers_.end() ? 1 : 0);
    if (staying >= peerLimit) {
        const std::string reason = tooManyPeers(staying);
        headsetLines_.add("refused", "Refused " + remote + ": " + reason);
        wire->close(reason);
        return;
    }
    if (replaced != peers_.end()) replaced->wire->close("Replaced by a newer connection");
    if (isViewer) {
        headsetLines_.add("Viewer connected", "Viewer connected: " + remote);
    } else {
        headsetLines_.add("Vision Pro connected", "Vision Pro connected: " + remote);
    }
    const Peer peer{wire, std::make_shared<PeerSink>(wire, number), number, isViewer};
    peers_.push_back(peer);
    pipeline_->add(peer.sink);
    greet(peer);
    deviceInput_->joined(wire);
    if (posture_->hasAgent()) sendHinge(*wire, posture_->hinge());
}

void Host::disconnected(const std::shared_ptr<Wire>& wire, const std::string& reason, bool paired) {
    queue_->assertCurrent();
    auto peer = std::find_if(peers_.begin(), peers_.end(),
                             [&wire](const Peer& each) { return each.wire == wire; });
    if (peer == peers_.end()) {
        // Refused peers were logged; the others never paired and are only counted.
        if (!paired) refusals_.count();
        return;
    }
    headsetLines_.add("Disconnected", "Disconnected: " + reason);
    deviceInput_->left(wire);
    const Peer gone = std::move(*peer);
    peers_.erase(peer);
    pipeline_->remove(*gone.sink);
    // The simulator must not be left with this peer's finger down or button held.
    input_->release(gone.number);
    // After the Wire and what it had waiting for the peer are gone.
    queue_->post([] { returnFreedMemory(); });
}

void Host::greet(const Peer& peer) {
    queue_->assertCurrent();
    sendHello(*peer.wire);
    pipeline_->startPicture(*peer.sink);
}

void Host::sendHello(Wire& wire) {
    queue_->assertCurrent();
    auto [width, height] = pipeline_->videoSize();
    const Display& display = pipeline_->display();
    Hello hello{
        .name = bridge_->name(),
        .model = model_,
        .display = display.displayId,
        .width = width,
        .height = height,
        .inches = display.physicalSize,
    };
    wire.send(Kind::hello, encodeJSON(hello));
}

void Host::dispatch(Wire& wire, InputInjector::Peer number, Kind kind, ByteView payload) {
    queue_->assertCurrent();
    switch (kind) {
        case Kind::touch:
            if (auto touch = TouchMessage::decode(payload))
                input_->touch(number, touch->phase, touch->x, touch->y);
            break;
        case Kind::button:
            if (auto button = ButtonMessage::decode(payload))
                input_->press(number, button->button, button->pressed);
            break;
        case Kind::ping:
            deviceInput_->whenCarriedOut(
                wire, [peer = wire.weak_from_this(), echo = Bytes(payload.begin(), payload.end())] {
                    if (auto alive = peer.lock()) alive->send(Kind::ping, echo);
                });
            if (auto ping = PingMessage::decode(payload); ping && ping->roundTrip)
                pipeline_->reportRoundTrip(*ping->roundTrip);
            break;
        case Kind::hinge:
            if (auto hinge = HingeMessage::decode(payload); hinge && posture_->hasAgent())
                posture_->setHinge(hinge->degrees);
            break;
        case Kind::crown:
            if (auto crown = CrownMessage::decode(payload)) input_->turnCrown(crown->amount);
            break;
        case Kind::turn:
            if (auto turn = TurnMessage::decode(payload)) {
                headsetLines_.add("turn", "turn " + std::string(toText(turn->orientation)));
                input_->turnTo(turn->orientation);
            }
            break;
        case Kind::gravity:
            if (auto gravity = GravityMessage::decode(payload); gravity && posture_->hasAgent())
                posture_->setGravity(gravity->x, gravity->y, gravity->z);
            break;
        default:
            // The Wire takes a kind from 16 up only where its feature is in use.
            if (isFeatureKind(toByte(kind))) deviceInput_->dispatch(wire, kind, payload);
            break;  // kinds the hub speaks, or the host's own
    }
}

bool Host::isStreaming() const {
    queue_->assertCurrent();
    return !peers_.empty();
}

void Host::hingeReported(float degrees) {
    queue_->assertCurrent();
    for (const Peer& peer : peers_) sendHinge(*peer.wire, degrees);
}

void Host::screenChecked(std::optional<Display> active) {
    queue_->assertCurrent();
    if (!active || active->displayId == pipeline_->display().displayId) return;
    try {
        show(*active);
    } catch (const Error& error) {
        log(error.what());
        return;
    }
    log("Now showing screen " + std::to_string(active->displayId));
    pipeline_->watchScreen();
    if (peers_.empty()) return;
    for (const Peer& peer : peers_) sendHello(*peer.wire);
    pipeline_->restartPicture();
}

}  // namespace kestrow
