#pragma once

#include <cstdint>
#include <optional>

#include "shared/Bytes.h"
#include "shared/SimButton.h"
#include "shared/SimOrientation.h"
#include "streaming/TouchPhase.h"

// The control messages a headset sends the streaming host, read from their
// payloads. Each reader gives nothing for a payload of the wrong length or with a
// value out of its range; the host then ignores the message without a reply.
namespace kestrow::hostMessages {

// The longest payload the host takes from a headset. Every message it acts on
// is far shorter; a ping, echoed at any length, is held to it too.
inline constexpr std::uint32_t largestPayload = 1024;

// touch, 9 bytes: the phase (0 to 2), then x and y as fractions of the picture (finite).
struct Touch {
    TouchPhase phase;
    float x;
    float y;
};
std::optional<Touch> touch(ByteView payload);

// button, 2 bytes: the button (0 to 7), then 1 when pressed (any other value: released).
struct Button {
    SimButton button;
    bool pressed;
};
std::optional<Button> button(ByteView payload);

// ping of 12 bytes: the round trip the headset measured last, in milliseconds
// (not checked). Any other length reports none; the ping is echoed all the same.
std::optional<float> pingRoundTrip(ByteView payload);

// hinge, 4 bytes: the wanted hinge angle in degrees, finite.
std::optional<float> hinge(ByteView payload);

// crown, 4 bytes: the turn amount, of magnitude below 1000.
std::optional<float> crown(ByteView payload);

// turn: exactly the text of an orientation's name, nothing around it.
std::optional<SimOrientation> turn(ByteView payload);

// gravity, 12 bytes: x, y and z, all finite.
struct Gravity {
    float x;
    float y;
    float z;
};
std::optional<Gravity> gravity(ByteView payload);

}  // namespace kestrow::hostMessages
