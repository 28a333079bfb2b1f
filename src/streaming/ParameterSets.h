#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kestrow {

// The sequence and picture parameter sets an encoder last wrote, and the config
// payload the headset needs before a key frame: the length of the sequence
// parameter set (4 bytes, big-endian), that set, the length of the picture
// parameter set, that set. Start codes are not part of either set.
class ParameterSets {
  public:
    static bool isParameterSet(std::span<const std::uint8_t> unit);

    // Takes the first sequence and the first picture parameter set among units (one
    // encoded frame, or the encoder's global headers); others are left alone.
    void noteFirstOf(const std::vector<std::span<const std::uint8_t>>& units);

    // Nothing while either set is still unknown.
    std::optional<std::vector<std::uint8_t>> config() const;

  private:
    std::vector<std::uint8_t> sequence_;
    std::vector<std::uint8_t> picture_;
};

}  // namespace kestrow
