#include "Peer.h"

#include <bit>
#include <cmath>

namespace kestrow::bench {

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t nowTicks() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count());
}

}  // namespace

void appendFloat(Bytes& bytes, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
}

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
    if (kind == Kind::ping && payload.size() == 8) {
        std::uint64_t sent = 0;
        for (std::uint8_t byte : payload) sent = sent << 8 | byte;
        const double milliseconds = static_cast<double>(nowTicks() - sent) / 1e6;
        std::lock_guard lock(mutex_);
        roundTrips_.push_back(milliseconds);
    } else if (kind == Kind::hinge && payload.size() == 4) {
        const float degrees = std::bit_cast<float>(uint32(payload, 0));
        settle([&] { hinges_.push_back(degrees); });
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
    Bytes payload;
    const std::uint64_t ticks = nowTicks();
    for (int shift = 56; shift >= 0; shift -= 8)
        payload.push_back(static_cast<std::uint8_t>(ticks >> shift));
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
