#include "headset/RoundTrip.h"

#include <algorithm>
#include <bit>

#include "shared/Wire.h"

namespace kestrow::headset {

namespace {

std::uint64_t nanoseconds(RoundTrip::Clock::time_point time) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count());
}

void appendBigEndian(Bytes& bytes, std::uint64_t value, int size) {
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

Bytes RoundTrip::probe(Clock::time_point now) {
    std::uint64_t sent = nanoseconds(now);
    // Two pings in the same nanosecond would be told apart by nothing.
    if (!unanswered_.empty() && sent <= unanswered_.back()) sent = unanswered_.back() + 1;
    unanswered_.push_back(sent);
    if (unanswered_.size() > remembered) unanswered_.pop_front();
    Bytes payload;
    payload.reserve(12);
    appendBigEndian(payload, sent, 8);
    if (last_)
        appendBigEndian(payload, std::bit_cast<std::uint32_t>(static_cast<float>(*last_)), 4);
    return payload;
}

std::optional<double> RoundTrip::echoed(ByteView payload, Clock::time_point now) {
    if (payload.size() != 8 && payload.size() != 12) return std::nullopt;
    const std::uint64_t sent = std::uint64_t{uint32(payload, 0)} << 32 | uint32(payload, 4);
    auto found = std::find(unanswered_.begin(), unanswered_.end(), sent);
    if (found == unanswered_.end()) return std::nullopt;
    // Older pings still unanswered were lost or are out of order: forget them.
    unanswered_.erase(unanswered_.begin(), found + 1);
    const std::uint64_t arrived = nanoseconds(now);
    last_ = arrived > sent ? double(arrived - sent) / 1e6 : 0.0;
    return last_;
}

}  // namespace kestrow::headset
