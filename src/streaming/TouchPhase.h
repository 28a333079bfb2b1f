#pragma once

#include <cstdint>

namespace kestrow {

// The phase of a touch, one byte on the wire and the simulator bridge's phase number.
enum class TouchPhase : std::uint8_t {
    down = 0,  // contact begins
    moved = 1,
    up = 2,  // contact ends
};

}  // namespace kestrow
