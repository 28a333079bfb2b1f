#pragma once

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrow::agent {

// The payload of every vendor-defined event the agent sends: one dictionary in
// the kernel's binary object serialization, naming a device control and its value.
// A number value makes a "range" control (the hinge), a word an "enum" control
// (the orientation picker).
std::vector<std::uint8_t> controlRecord(std::string_view control,
                                        std::variant<double, std::string_view> value);

inline constexpr std::string_view kHingeControl = "hinge-slider-control";
inline constexpr std::string_view kOrientationControl = "orientation-picker-control";

}  // namespace kestrow::agent
