#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shared/JsonCodec.h"

namespace kestrow {

// One screen of a simulator as the device control tool lists it.
struct Display {
    std::uint32_t displayId = 0;
    std::vector<double> nativeSize;    // [width, height] in pixels
    std::vector<double> physicalSize;  // [width, height] in inches
    std::optional<bool> active;        // the screen in use; the tool may leave it out
    std::set<std::string> type;        // the screen's kinds; the main screen has "integrated"

    static Display fromJSON(const JsonValue& object);  // throws Undecodable

    // The simulator's integrated screens with two-number sizes, in the tool's
    // order. Blocks while the tool runs; every failure is logged and gives an
    // empty list.
    static std::vector<Display> all(const std::string& udid);

    // A stand-by description from a pixel size alone, at 460 pixels per inch.
    static Display ofSize(double width, double height);

    bool operator==(const Display&) const = default;
};

// The displays in one answer of the tool ({"result": {"displays": [...]}}), or an
// error description when it is not such an answer.
struct DisplayListing {
    std::vector<Display> displays;
    std::optional<std::string> error;
};
DisplayListing decodeDisplays(ByteView json);

}  // namespace kestrow
