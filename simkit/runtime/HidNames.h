#pragma once

#include <cstdint>
#include <string>

namespace kestrow::simkit {

// The label the home screen shows for a held hardware button, from its HID usage
// page and usage ("VOL+", "POWER", ...; other usages as "0C:0040").
std::string buttonLabel(std::uint32_t page, std::uint32_t usage, bool watch);

// Whether releasing that usage takes the device back to its home screen (the
// watch's crown press).
bool isHomeUsage(std::uint32_t page, std::uint32_t usage, bool watch);

}  // namespace kestrow::simkit
