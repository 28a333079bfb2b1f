#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrow {

// H.264 NAL units between the two byte-stream layouts: the start-code stream that
// encoders write (Annex B) and the length-prefixed layout the headset reads.

// The NAL units of a start-code stream, in order, without start codes or the zero
// bytes that pad between units. Bytes before the first start code are not a unit.
std::vector<std::span<const std::uint8_t>> splitAnnexB(std::span<const std::uint8_t> stream);

}  // namespace kestrow
