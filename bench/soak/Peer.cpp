#include "Peer.h"

#include <bit>
#include <cmath>

#include "platform/TransportConnection.h"

namespace kestrow::bench {

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t nowTicks() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

}  // namespace

void appendFloat(Bytes& bytes, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
}

Peer::Peer(SerialQueue& queue, std::uint16_t port, std::shared_ptr<const TlsSettings> tls) : queue_(queue) {
    queue_.sync([&] {
        wire_ = std::make_shared<Wire>(TransportConnection::outgoing("127.0.0.1", port, std::move(tls)),
                                       queue_.context());
        wire_->onReady = [this] {
            std::lock_guard lock(mutex_);
            ready_ = true;
            changed_.notify_all();
        };
        wire_->onMessage = [this](Kind kind, const Bytes& payload) { take(kind, payload); };
        wire_->onClose = [this](const std::string& reason) {
            std::lock_guard lock(mutex_);
            closed_ = reason;
            changed_.notify_all();
        };
        wire_->start();
    });
}

Peer::~Peer() {
    queue_.sync([this] {
        wire_->close(std::string(Wire::disconnected));
        wire_.reset();
    });
}

void Peer::take(Kind kind, const Bytes& payload) {
    if (kind == Kind::ping && payload.size() == 8) {
        std::uint64_t sent = 0;
        for (std::uint8_t byte : payload) sent = sent << 8 | byte;
        const double milliseconds = static_cast<double>(nowTicks() - sent) / 1e6;
        std::lock_guard lock(mutex_);
        roundTrips_.push_back(milliseconds);
    } else if (kind == Kind::hinge && payload.size() == 4) {
        const std::uint32_t bits = uint32(payload, 0);
        std::lock_guard lock(mutex_);
        hinges_.push_back(std::bit_cast<float>(bits));
        changed_.notify_all();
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
    queue_.post([this, kind, payload = std::move(payload)] {
        if (wire_) wire_->send(kind, payload);
    });
}

void Peer::ping() {
    Bytes payload;
    const std::uint64_t ticks = nowTicks();
    for (int shift = 56; shift >= 0; shift -= 8) payload.push_back(static_cast<std::uint8_t>(ticks >> shift));
    send(Kind::ping, std::move(payload));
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
