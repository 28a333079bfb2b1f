#pragma once

#include <cstdint>

namespace kestrow::agent {

// The state published with "com.kestrow.gravity": x, y and z in bits 0-15, 16-31
// and 32-47 as signed 16-bit ten-thousandths (each limited to -1…1, a NaN counting
// as -1, rounded to nearest with ties to even), and bit 48 set to say "present".
std::uint64_t gravityState(float x, float y, float z);

inline constexpr const char* kGravityNotification = "com.kestrow.gravity";

}  // namespace kestrow::agent
