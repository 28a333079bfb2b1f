#include "streaming/Host.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>

#include "app/Log.h"
#include "platform/TransportListener.h"
#include "platform/Weak.h"
#include "shared/Hello.h"
#include "shared/JsonCodec.h"
#include "shared/Pairing.h"
#include "streaming/FloatText.h"
#include "streaming/HostMessages.h"

namespace kestrow {

namespace {

const std::string serviceType = "_kestrow._tcp";

// The hub sees a failed stream by its exit status; other threads are still
// running, so the process ends without running static destructors.
[[noreturn]] void exitFailed() {
    std::fflush(stdout);
    std::_Exit(1);
}

}  // namespace

std::shared_ptr<Host> Host::create(std::unique_ptr<HostBridge> bridge, std::string model,
                                   std::vector<Display> displays, const PreSharedKey& key,
                                   Settings settings) {
    std::shared_ptr<Host> host(new Host(std::move(bridge), std::move(model), std::move(settings)));
    auto queue = host->queue_;
    try {
        queue->sync([&] { host->setUp(std::move(displays), key); });
    } catch (...) {
        queue->sync([&] { host.reset(); });
        throw;
    }
    return host;
}

Host::Host(std::unique_ptr<HostBridge> bridge, std::string model, Settings settings)
    : queue_(std::make_shared<SerialQueue>("host")),
      tools_(std::make_unique<SerialQueue>("tools")),
      settings_(std::move(settings)),
      bridge_(std::move(bridge)),
      model_(std::move(model)),
      refusals_(queue_, settings_.refusalPeriod) {}

void Host::setUp(std::vector<Display> displays, const PreSharedKey& key) {
    // The accepted sockets get no-delay, keep-alive after 5 idle seconds and the
    // interactive-video class, as the hub's do.
    listener_ = std::make_shared<TransportListener>(
        queue_->context(), Pairing::tls(key),
        TransportListener::Service{bridge_->udid(), serviceType}, settings_.announcer);
    auto active = std::find_if(displays.begin(), displays.end(),
                               [](const Display& d) { return d.active == true; });
    const Display chosen = active != displays.end() ? *active : displays.front();
    hasTwoScreens_ = displays.size() > 1;
    show(chosen);
}

Host::~Host() {
    // The process never releases its Host; tests do, and leave nothing running.
    settle_.cancel();
    if (keyframeRetry_) keyframeRetry_->cancel();
    if (lifting_) lifting_->cancel();
    statsTimer_.cancel();
    recheck_.cancel();
    hingeResetTimer_.cancel();
    screenTimer_.cancel();
    if (auto client = std::move(client_)) client->close(std::string(Wire::disconnected));
    if (listener_) listener_->cancel();
    if (bridge_) bridge_->stop();
}

void Host::start() {
    listener_->newConnectionHandler =
        weakly(shared_from_this(), [](Host& host, std::shared_ptr<Connection> connection) {
            host.accept(std::move(connection));
        });
    listener_->stateHandler = [](TransportListener::State state,
                                 const std::optional<NetworkError>& error) {
        if (state == TransportListener::State::ready) {
            log("Ready to stream");
        } else if (state == TransportListener::State::failed) {
            log("Listener failed: " + (error ? details(*error) : std::string("unknown error")));
            exitFailed();
        }
    };
    listener_->start();
    watchScreen();
    statsTimer_ =
        queue_->every(settings_.statisticsPeriod, settings_.statisticsPeriod,
                      weakly(shared_from_this(), [](Host& host) { host.reportStatistics(); }));
}

void Host::accept(std::shared_ptr<Connection> connection) {
    const std::string remote = connection->remoteEndpoint();
    auto wire = std::make_shared<Wire>(std::move(connection), queue_->context(), settings_.wire);
    std::weak_ptr<Wire> weakWire = wire;
    auto self = shared_from_this();
    auto paired = std::make_shared<bool>(false);
    wire->onReady = weakly(self, [weakWire, remote, paired](Host& host) {
        *paired = true;
        if (auto wire = weakWire.lock()) host.connected(wire, remote);
    });
    wire->onMessage = weakly(self, [weakWire](Host& host, Kind kind, const Bytes& payload) {
        if (auto wire = weakWire.lock()) host.dispatch(*wire, kind, payload);
    });
    wire->onClose = weakly(self, [weakWire, paired](Host& host, const std::string& reason) {
        if (auto wire = weakWire.lock()) host.disconnected(wire, reason, *paired);
    });
    wire->start();
}

void Host::connected(const std::shared_ptr<Wire>& wire, const std::string& remote) {
    // The newest headset wins, but only once it has shown it holds the key: a
    // connection that never gets through the handshake cannot end the stream.
    if (auto previous = client_) previous->close("Replaced by a newer connection");
    log("Vision Pro connected: " + remote);
    client_ = wire;
    greet(*wire);
    if (duo_) sendHinge();
}

void Host::disconnected(const std::shared_ptr<Wire>& wire, const std::string& reason, bool paired) {
    if (wire != client_) {
        // Replaced clients were logged; the others never paired and are only counted.
        if (!paired) refusals_.count();
        return;
    }
    log("Disconnected: " + reason);
    client_.reset();
    // The simulator must not be left with a finger down or a button held.
    if (touchIsDown_) lift();
    for (SimButton button : std::set<SimButton>(held_)) press(button, false);
}

void Host::greet(Wire& wire) {
    auto [width, height] = videoSize();
    Hello hello{
        .name = bridge_->name(),
        .model = model_,
        .display = display_.displayId,
        .width = width,
        .height = height,
        .inches = display_.physicalSize,
    };
    wire.send(Kind::hello, encodeJSON(hello));
    needsKeyframe_ = true;
    if (auto surface = bridge_->currentSurface()) draw(std::move(surface), false);
}

void Host::dispatch(Wire& wire, Kind kind, ByteView payload) {
    switch (kind) {
        case Kind::touch:
            if (auto touch = hostMessages::touch(payload))
                this->touch(touch->phase, touch->x, touch->y);
            break;
        case Kind::button:
            if (auto button = hostMessages::button(payload)) press(button->button, button->pressed);
            break;
        case Kind::ping:
            wire.send(Kind::ping, payload);
            if (auto roundTrip = hostMessages::pingRoundTrip(payload);
                roundTrip && *roundTrip > statistics_.roundTrip) {
                statistics_.roundTrip = *roundTrip;
            }
            break;
        case Kind::hinge:
            if (auto angle = hostMessages::hinge(payload); angle && duo_) {
                duo_->send("angle " + floatText(std::clamp(*angle, 0.0f, 180.0f)));
            }
            break;
        case Kind::crown:
            if (auto amount = hostMessages::crown(payload); amount && isWatch())
                bridge_->turnCrown(*amount);
            break;
        case Kind::turn:
            if (auto orientation = hostMessages::turn(payload)) {
                log("turn " + std::string(toText(*orientation)));
                turnTo(*orientation);
            }
            break;
        case Kind::gravity:
            if (auto gravity = hostMessages::gravity(payload); gravity && duo_) {
                duo_->send("gravity " + floatText(gravity->x) + " " + floatText(gravity->y) + " " +
                           floatText(gravity->z));
            }
            break;
        default:
            break;  // kinds the hub speaks, or the host's own
    }
}

}  // namespace kestrow
