#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kestrow::simkit {

// A control event of the posture agent's vendor service: a dictionary in the
// kernel's binary serialization (signature D3 00 00 00, then 32-bit little-endian
// tags: bit 31 ends a collection, bits 24-30 the type, bits 0-23 the length; items
// padded to 4 bytes) with the keys "source", "type" and "value", for example
// source "hinge-slider-control", type "range", value 90.0 (a double), or source
// "orientation-picker-control", type "enum", value "portrait".
struct ControlEvent {
    std::string source;
    std::string type;
    std::optional<double> number;
    std::optional<std::string> word;
};

// Reads a record; anything that is not a flat dictionary of texts and numbers,
// or lacks "source" or "value", gives nothing.
std::optional<ControlEvent> readControlRecord(std::span<const std::uint8_t> bytes);

}  // namespace kestrow::simkit
