#include "client/StreamReceiver.h"

#include "base/Weak.h"
#include "client/Picture.h"
#include "shared/ControlMessages.h"
#include "shared/DeviceInputMessages.h"

namespace kestrow::client {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

StreamReceiver::StreamReceiver(SerialQueue& queue, SessionSetup setup, Settings settings,
                               Handlers handlers)
    : queue_(queue),
      setup_(std::move(setup)),
      settings_(settings),
      handlers_(std::move(handlers)) {}

void StreamReceiver::start() {
    queue_.assertCurrent();
    auto self = shared_from_this();
    Session::Handlers handlers{
        .ready = weakly(self, [](StreamReceiver& receiver) { receiver.ready(); }),
        .message = weakly(self, [](StreamReceiver& receiver, Kind kind,
                                   Bytes payload) { receiver.message(kind, payload); }),
        .ended = weakly(self,
                        [](StreamReceiver& receiver, const Ending& ending) {
                            receiver.stopTimers();
                            if (receiver.handlers_.ended) receiver.handlers_.ended(ending);
                        }),
    };
    session_ = std::make_shared<Session>(queue_, setup_, std::move(handlers));
    session_->start();
}

void StreamReceiver::send(Kind kind, ByteView payload) {
    queue_.assertCurrent();
    if (session_) session_->send(kind, payload);
}

bool StreamReceiver::uses(std::string_view feature) const {
    return session_ && session_->uses(feature);
}

void StreamReceiver::confirm() {
    queue_.assertCurrent();
    confirming_ = true;
    pingTimer_.cancel();
    sendPing();
}

void StreamReceiver::close() {
    queue_.assertCurrent();
    closed_ = true;
    stopTimers();
    if (session_) session_->close();
}

void StreamReceiver::ready() {
    queue_.assertCurrent();
    auto self = shared_from_this();
    periodStart_ = Clock::now();
    pingTimer_ = queue_.every(Duration::zero(), settings_.pingPeriod,
                              weakly(self, [](StreamReceiver& receiver) { receiver.sendPing(); }));
    if (settings_.statisticsPeriod.count() > 0) {
        statisticsTimer_ =
            queue_.every(settings_.statisticsPeriod, settings_.statisticsPeriod,
                         weakly(self, [](StreamReceiver& receiver) { receiver.statistics(); }));
    }
    if (handlers_.ready) handlers_.ready();
}

void StreamReceiver::message(Kind kind, ByteView payload) {
    queue_.assertCurrent();
    if (closed_) return;
    switch (kind) {
        case Kind::hello:
            hello(payload);
            break;
        case Kind::config:
            if (handlers_.video) handlers_.video(kind, payload);
            config(payload);
            break;
        case Kind::frame:
            if (handlers_.video) handlers_.video(kind, payload);
            frame(payload);
            break;
        case Kind::ping:
            ping(payload);
            break;
        case Kind::hinge:
            hinge(payload);
            break;
        case Kind::problem:
            if (auto problem = ProblemMessage::decode(payload); problem && handlers_.refused)
                handlers_.refused(problem->text);
            break;
        case Kind::clipboard:
            if (auto clipboard = ClipboardMessage::decode(payload);
                clipboard && handlers_.clipboard)
                handlers_.clipboard(clipboard->text);
            break;
        default:
            break;  // nothing else is for a headset from a streaming host
    }
}

void StreamReceiver::hello(ByteView payload) {
    auto result = StreamDecoding::hello(payload);
    if (result.problem) {
        skip(result.problem->kind, result.problem->what);
    } else if (handlers_.hello) {
        handlers_.hello(*result.hello);
    }
}

void StreamReceiver::config(ByteView payload) {
    if (auto problem = decoding_.config(payload)) skip(problem->kind, problem->what);
}

void StreamReceiver::frame(ByteView payload) {
    StreamDecoding::Result result = decoding_.frame(payload);
    if (result.problem) {
        skip(result.problem->kind, result.problem->what);
    } else if (result.picture && handlers_.picture) {
        handlers_.picture(std::move(result.picture));
    }
}

void StreamReceiver::ping(ByteView payload) {
    auto milliseconds = roundTrip_.echoed(payload, Clock::now());
    if (!milliseconds) return;
    decoding_.statistics().roundTrip(*milliseconds);
    if (confirming_ && roundTrip_.settled()) {
        confirming_ = false;
        if (handlers_.confirmed) handlers_.confirmed();
    }
}

void StreamReceiver::hinge(ByteView payload) {
    // A hinge that is not finite is no angle: the codec refuses it.
    if (auto hinge = HingeMessage::decode(payload); hinge && handlers_.hinge)
        handlers_.hinge(hinge->degrees);
}

void StreamReceiver::skip(const std::string& kind, const std::string& what) {
    decoding_.statistics().skipped();
    if (reported_.insert(kind).second && handlers_.problem) handlers_.problem(what);
}

void StreamReceiver::statistics() {
    queue_.assertCurrent();
    const auto now = Clock::now();
    const StreamStatistics::Period period = decoding_.statistics().take(now - periodStart_);
    periodStart_ = now;
    if (handlers_.statistics) handlers_.statistics(StreamStatistics::line(period));
    if (handlers_.figures) handlers_.figures(period);
}

void StreamReceiver::sendPing() {
    if (session_) session_->send(Kind::ping, roundTrip_.probe(Clock::now()));
}

void StreamReceiver::stopTimers() {
    pingTimer_.cancel();
    statisticsTimer_.cancel();
}

}  // namespace kestrow::client
