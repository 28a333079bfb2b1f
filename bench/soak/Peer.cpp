#include "Peer.h"

#include <cmath>

#include "shared/ControlMessages.h"

namespace kestrow::bench {

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t nowTicks() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count());
}

}  // namespace

Peer::Peer(SerialQueue& queue, std::uint16_t port, std::shared_ptr<const TlsSettings> tls)
    : wire_(queue, port, std::move(tls),
            {.ready = [this] { settle([this] { ready_ = true; }); },
             .message = [this](Kind kind, const Bytes& payload) { take(kind, payload); },
             .closed = [this](const std::string& reason) { settle([&] { closed_ = reason; }); }}) {}

void Peer::settle(const std::function<void()>& change) {
    std::lock_guard lock(mutex_);
    change();
    changed_.notify_all();
}

void Peer::take(Kind kind, const Bytes& payload) {
    if (auto ping = kind == Kind::ping ? PingMessage::decode(payload) : std::nullopt) {
        const double milliseconds = static_cast<double>(nowTicks() - ping->sent) / 1e6;
        std::lock_guard lock(mutex_);
        roundTrips_.push_back(milliseconds);
    } else if (auto hinge = kind == Kind::hinge ? HingeMessage::decode(payload) : std::nullopt) {
        settle([&] { hinges_.push_back(hinge->degrees); });
    }
}

bool Peer::ready(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return ready_ || closed_; }) && ready_;
}

std::optional<std::string> Peer::closed(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [this] { return closed_.has_value(); });
    return closed_;
}

void Peer::send(Kind kind, Bytes payload) {
    wire_.send(kind, std::move(payload));
}

void Peer::ping() {
    send(Kind::ping, PingMessage{nowTicks(), std::nullopt}.encode());
}

std::vector<double> Peer::takeRoundTrips() {
    std::lock_guard lock(mutex_);
    return std::exchange(roundTrips_, {});
}

bool Peer::hingeReported(float degrees, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
        for (float reported : hinges_) {
            if (std::fabs(reported - degrees) < 0.05f) return true;
        }
        return false;
    });
}

}  // namespace kestrow::bench
