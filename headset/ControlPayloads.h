#pragma once

#include <cstdint>

#include "shared/Bytes.h"
#include "shared/SimButton.h"
#include "shared/SimOrientation.h"

// The payloads of the control messages a headset sends to a streaming host, byte
// for byte: numbers big-endian, reals as 32-bit IEEE 754 bit patterns.
namespace kestrow::headset::payload {

enum class TouchPhase : std::uint8_t { down = 0, moved = 1, up = 2 };

// touch: the phase byte, then x and y as fractions of the picture's width and height.
Bytes touch(TouchPhase phase, float x, float y);
// button: the button's byte, then 1 for pressed or 0 for released.
Bytes button(SimButton button, bool pressed);
// hinge: the wanted angle in degrees.
Bytes hinge(float degrees);
// crown: the Digital Crown rotation.
Bytes crown(float amount);
// turn: the orientation's name as UTF-8, nothing else.
Bytes turn(SimOrientation orientation);
// gravity: the vector's x, y and z.
Bytes gravity(float x, float y, float z);

// The real at `at` of a payload (the caller guarantees the 4 bytes exist).
float float32(ByteView bytes, std::size_t at);

}  // namespace kestrow::headset::payload
