#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/JsonCodec.h"

namespace kestrow {

// What the streaming host tells the headset about the streamed screen (a hello message).
struct Hello {
    std::string name;           // the simulator's name
    std::string model;          // its device model text; empty when unknown
    std::uint32_t display = 0;  // the streamed screen's display id
    std::int64_t width = 0;     // video frame size in pixels
    std::int64_t height = 0;
    std::vector<double> inches;  // the screen's physical [width, height]

    // Sides of a picture beyond this are refused by a headset: a window or texture
    // of that size is nothing a monitor shows, and a peer must not make it allocate one.
    static constexpr std::int64_t largestSide = 8192;
    // Both sides from 1 to largestSide.
    bool hasPlausibleSize() const;

    bool operator==(const Hello&) const = default;

    JsonWriter toJSON() const;
    static Hello fromJSON(const JsonValue& object);  // throws Undecodable
};

}  // namespace kestrow
