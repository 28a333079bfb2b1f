#include "headset/ControlPayloads.h"

#include <bit>

#include "shared/Wire.h"

namespace kestrow::headset::payload {

namespace {

void append(Bytes& bytes, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
}

Bytes reals(std::initializer_list<float> values) {
    Bytes bytes;
    bytes.reserve(values.size() * 4);
    for (float value : values) append(bytes, value);
    return bytes;
}

}  // namespace

Bytes touch(TouchPhase phase, float x, float y) {
    Bytes bytes{static_cast<std::uint8_t>(phase)};
    append(bytes, x);
    append(bytes, y);
    return bytes;
}

Bytes button(SimButton button, bool pressed) {
    return {toByte(button), static_cast<std::uint8_t>(pressed ? 1 : 0)};
}

Bytes hinge(float degrees) {
    return reals({degrees});
}

Bytes crown(float amount) {
    return reals({amount});
}

Bytes turn(SimOrientation orientation) {
    return toBytes(toText(orientation));
}

Bytes gravity(float x, float y, float z) {
    return reals({x, y, z});
}

float float32(ByteView bytes, std::size_t at) {
    return std::bit_cast<float>(uint32(bytes, at));
}

}  // namespace kestrow::headset::payload
