#include "HostFixture.h"

#include <atomic>

#include "base/BigEndian.h"
#include "base/Error.h"
#include "platform/LocalRegistry.h"
#include "shared/ControlMessages.h"
#include "shared/Pairing.h"
#include "shared/Wire.h"
#include "support/TestSupport.h"
#include "support/WireFrames.h"

namespace kestrow::test {

using namespace std::chrono_literals;

FakeBridge::FakeBridge(std::vector<std::pair<int, int>> screens, std::string udid)
    : udid_(std::move(udid)) {
    for (auto [width, height] : screens)
        pictures_.push_back(std::make_shared<MemoryPicture>(width, height));
}

std::pair<double, double> FakeBridge::pixelSize() const {
    return {pictures_[selected_]->width(), pictures_[selected_]->height()};
}

bool FakeBridge::selectScreenOfSize(double width, double height, std::uint32_t target) {
    for (std::size_t i = 0; i < pictures_.size(); ++i) {
        if (width != 0 && (pictures_[i]->width() != width || pictures_[i]->height() != height))
            continue;
        handler_ = nullptr;
        selected_ = i;
        touchTarget = target;
        return true;
    }
    return false;
}

void FakeBridge::startOnQueue(SerialQueue&,
                              std::function<void(std::shared_ptr<const ScreenPicture>)> handler) {
    handler_ = std::move(handler);
}

void FakeBridge::update() {
    if (handler_) handler_(pictures_[selected_]);
}

void FakeBridge::touch(int phase, double x, double y) {
    events.push_back({.type = BridgeEvent::Type::touch,
                      .phase = phase,
                      .x = x,
                      .y = y,
                      .at = std::chrono::steady_clock::now()});
}

void FakeBridge::button(std::int32_t button, bool down) {
    events.push_back({.type = BridgeEvent::Type::button,
                      .button = button,
                      .down = down,
                      .at = std::chrono::steady_clock::now()});
}

void FakeBridge::touches(const std::vector<BridgeContact>& contacts) {
    for (const BridgeContact& contact : contacts) {
        events.push_back({.type = BridgeEvent::Type::contact,
                          .identifier = contact.identifier,
                          .phase = contact.phase,
                          .x = contact.x,
                          .y = contact.y,
                          .at = std::chrono::steady_clock::now()});
    }
}

void FakeBridge::usage(std::uint32_t page, std::uint32_t usage, bool down) {
    events.push_back({.type = BridgeEvent::Type::usage,
                      .usage = usage,
                      .page = page,
                      .down = down,
                      .at = std::chrono::steady_clock::now()});
}

void FakeBridge::turnCrown(double amount) {
    events.push_back({.type = BridgeEvent::Type::crown,
                      .amount = amount,
                      .at = std::chrono::steady_clock::now()});
}

void FakeEncoder::emit(bool isKey) {
    --inFlight_;
    std::optional<EncodedSink::Payload> config;
    if (isKey && configsToWithhold > 0) {
        --configsToWithhold;
    } else if (isKey) {
        config = EncodedSink::Payload{0, 0, 0, 1, 0x67, 0, 0, 0, 1, 0x68};
    }
    if (auto sink = sink_.lock())
        sink->encoded(*this, std::move(config), EncodedSink::Payload(1000, isKey ? 0x65 : 0x41));
}

void FakeEncoder::finish() {
    bool isKey = waiting_.front();
    waiting_.pop_front();
    emit(isKey);
}

void FakeEncoder::encode(std::shared_ptr<const ScreenPicture>, bool forceKeyframe) {
    requests.push_back(forceKeyframe);
    ++inFlight_;
    if (hold) {
        waiting_.push_back(forceKeyframe);
        return;
    }
    // Like the real one, the frame comes back later on the host's queue.
    if (auto queue = queue_.lock())
        queue->post([self = shared_from_this(), forceKeyframe] { self->emit(forceKeyframe); });
}

FakeConnection::FakeConnection(const std::string& version) {
    inbound_ = frameOf(Kind::version, toBytes(version));
}

void FakeConnection::start(SerialQueue& queue) {
    queue_ = &queue;
    queue.post([self = shared_from_this()] {
        if (self->stateHandler_) self->stateHandler_(State::ready, std::nullopt);
    });
}

void FakeConnection::receive(std::size_t length, ReceiveHandler handler) {
    reading_.emplace(length, std::move(handler));
    deliver();
}

void FakeConnection::deliver() {
    if (!reading_ || (!ended_ && inbound_.size() < reading_->first)) return;
    auto [length, handler] = std::move(*reading_);
    reading_.reset();
    Bytes bytes;
    if (inbound_.size() >= length) {
        bytes.assign(inbound_.begin(), inbound_.begin() + static_cast<std::ptrdiff_t>(length));
        inbound_.erase(inbound_.begin(), inbound_.begin() + static_cast<std::ptrdiff_t>(length));
    }
    queue_->post([handler = std::move(handler), bytes = std::move(bytes)]() mutable {
        handler(std::move(bytes), std::nullopt);
    });
}

void FakeConnection::send(Message message, SendHandler handler) {
    const Kind kind = static_cast<Kind>(message.header[4]);
    if (kind != Kind::version)
        messages.emplace_back(kind, Bytes(message.payload.begin(), message.payload.end()));
    if (holding_) {
        held_.emplace_back(std::move(message.spare), std::move(handler));
        return;
    }
    queue_->post([handler = std::move(handler), spare = std::move(message.spare)]() mutable {
        handler(std::move(spare), std::nullopt);
    });
}

void FakeConnection::cancel() {
    cancelled = true;
    queue_->post([self = shared_from_this()] {
        if (self->stateHandler_) self->stateHandler_(State::cancelled, std::nullopt);
    });
}

void FakeConnection::peerSends(Kind kind, ByteView payload) {
    Bytes frame = frameOf(kind, payload);
    inbound_.insert(inbound_.end(), frame.begin(), frame.end());
    deliver();
}

void FakeConnection::peerEnds() {
    ended_ = true;
    deliver();
}

void FakeConnection::holdSends(bool hold) {
    holding_ = hold;
    if (hold) return;
    for (auto& [spare, handler] : std::exchange(held_, {})) {
        ++completing_;
        queue_->post([self = shared_from_this(), handler = std::move(handler),
                      spare = std::move(spare)]() mutable {
            --self->completing_;
            handler(std::move(spare), std::nullopt);
        });
    }
}

std::vector<Kind> FakeConnection::kinds() const {
    std::vector<Kind> kinds;
    for (const auto& message : messages) kinds.push_back(message.first);
    return kinds;
}

HostSettings HostRig::quiet() {
    HostSettings settings;
    settings.settleDelay = 1h;
    settings.keyframeRetry = 1h;
    settings.statisticsPeriod = 1h;
    settings.hingeRecheck = 1h;
    settings.hingeReset = 1h;
    settings.screenCheckFirst = 1h;
    settings.screenCheckPeriod = 1h;
    return settings;
}

HostRig::HostRig(Options options) {
    auto bridgeOwned = std::make_unique<FakeBridge>(options.screens);
    bridge = bridgeOwned.get();
    options.settings.announcer = std::make_shared<LocalRegistry>(testRoot() / "services");
    options.settings.makeEncoder =
        [this](int width, int height, std::shared_ptr<SerialQueue> queue,
               std::weak_ptr<EncodedSink> sink) -> std::shared_ptr<PictureSink> {
        if (encoderFailures > 0) {
            --encoderFailures;
            throw Error("Encoder", -12, "No encoder for this size");
        }
        auto encoder =
            std::make_shared<FakeEncoder>(width, height, std::move(queue), std::move(sink));
        encoders.push_back(encoder);
        return encoder;
    };
    PreSharedKey key{};
    key.fill(7);
    host = Host::create(std::move(bridgeOwned), options.model, options.displays, key,
                        options.settings);
    sync([&] {
        host->start([this](const std::string& reason) { listenerFailures.push_back(reason); });
    });
}

HostRig::~HostRig() {
    auto queue = host->queue();
    queue->sync([&] { host.reset(); });
}

std::shared_ptr<FakeConnection> HostRig::connect(const std::string& version) {
    auto connection = std::make_shared<FakeConnection>(version);
    sync([&] { host->accept(connection); });
    received(connection, 1);  // the hello
    return connection;
}

std::shared_ptr<FakeConnection> HostRig::connectViewer() {
    return connect("2 viewer-test viewers");
}

bool HostRig::received(const std::shared_ptr<FakeConnection>& connection, std::size_t count) {
    return eventually([&] { return sync([&] { return connection->messages.size() >= count; }); });
}

bool HostRig::timersDueWithin(std::chrono::milliseconds delay) {
    auto fired = std::make_shared<std::atomic<bool>>(false);
    Timer marker = sync([&] { return host->queue()->after(delay, [fired] { *fired = true; }); });
    bool passed = eventually([&] { return fired->load(); });
    marker.cancel();
    return passed;
}

std::vector<Kind> HostRig::kinds(const std::shared_ptr<FakeConnection>& connection) {
    return sync([&] { return connection->kinds(); });
}

std::vector<BridgeEvent> HostRig::events() {
    return sync([&] { return bridge->events; });
}

std::shared_ptr<FakeEncoder> HostRig::encoder() {
    return sync([&] { return encoders.back(); });
}

std::vector<bool> HostRig::requests() {
    return sync([&] { return encoders.back()->requests; });
}

Hello helloOf(const Bytes& payload) {
    auto hello = decodeJSON<Hello>(payload);
    return hello.value_or(Hello{});
}

Bytes floatBytes(std::initializer_list<float> values) {
    Bytes bytes;
    for (float value : values) appendFloat32(bytes, value);
    return bytes;
}

Bytes touchPayload(TouchPhase phase, float x, float y) {
    return TouchMessage{phase, x, y}.encode();
}

}  // namespace kestrow::test
