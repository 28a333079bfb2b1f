/*
 * Decodes the payloads of the headset's control messages into typed values. Each decoder checks
 * the exact length before it reads a byte and returns nothing for a payload it refuses, so
 * Host::dispatch can test the result and act on it directly.
 */
#include "streaming/HostMessages.h"

#include <bit>
#include <cmath>

#include "shared/Utf8.h"
#include "shared/Wire.h"

namespace kestrow::hostMessages {

namespace {

// A 32-bit float travels as its IEEE 754 bit pattern, big-endian.
float floatAt(ByteView payload, std::size_t at) {
    return std::bit_cast<float>(uint32(payload, at));
}

}  // namespace

std::optional<Touch> touch(ByteView payload) {
    // One phase byte, then x at 1 and y at 5. The length test comes first, so payload[0] exists
    // when it is read, and phases above 2 never reach the cast.
    if (payload.size() != 9 || payload[0] > 2) return std::nullopt;
    Touch touch{static_cast<TouchPhase>(payload[0]), floatAt(payload, 1), floatAt(payload, 5)};
    if (!std::isfinite(touch.x) || !std::isfinite(touch.y)) return std::nullopt;
    return touch;
}

std::optional<Button> button(ByteView payload) {
    if (payload.size() != 2) return std::nullopt;
    auto which = simButtonFromByte(payload[0]);
    if (!which) return std::nullopt;
    // Just the value 1 means pressed; 0 and also 2 count as a release.
    return Button{*which, payload[1] == 1};
}

std::optional<float> pingRoundTrip(ByteView payload) {
    if (payload.size() != 12) return std::nullopt;
    // The float fills bytes 8 to 11; the eight before it are not interpreted here.
    return floatAt(payload, 8);
}

std::optional<float> hinge(ByteView payload) {
    if (payload.size() != 4) return std::nullopt;
    float angle = floatAt(payload, 0);
    if (!std::isfinite(angle)) return std::nullopt;
    return angle;
}

std::optional<float> crown(ByteView payload) {
    if (payload.size() != 4) return std::nullopt;
    float amount = floatAt(payload, 0);
    // The limit is exclusive in both directions: -999.5 passes, 1000 and infinity do not.
    if (!(std::fabs(amount) < 1000)) return std::nullopt;  // NaN fails too
    return amount;
}

std::optional<SimOrientation> turn(ByteView payload) {
    // Ill-formed UTF-8 is repaired first and then matches no name.
    return simOrientationFromText(repairedUTF8(asText(payload)));
}

std::optional<Gravity> gravity(ByteView payload) {
    if (payload.size() != 12) return std::nullopt;
    Gravity gravity{floatAt(payload, 0), floatAt(payload, 4), floatAt(payload, 8)};
    // One component that is not finite discards the whole vector, so no partial direction is
    // passed on.
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z))
        return std::nullopt;
    return gravity;
}

}  // namespace kestrow::hostMessages
