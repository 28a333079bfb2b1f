#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kestrow {

// One screen of a simulator as the device control tool lists it.
struct Display {
    std::uint32_t displayId = 0;
    std::vector<double> nativeSize;    // [width, height] in pixels
    std::vector<double> physicalSize;  // [width, height] in inches
    std::optional<bool> active;        // absent when the tool does not say
    std::set<std::string> type;        // its kinds; the main screen is "integrated"

    // A stand-by description from a pixel size alone: display 1 at 460 pixels per inch.
    explicit Display(std::pair<double, double> size);
    Display() = default;

    // The integrated screens of a simulator, in the tool's order, each with a
    // two-number native and physical size; empty (and a log line) when the tool
    // fails or answers something else. Blocks while the tool runs; never throws.
    static std::vector<Display> all(const std::string& udid);
};

}  // namespace kestrow
