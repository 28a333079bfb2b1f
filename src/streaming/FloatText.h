#pragma once

#include <string>

namespace kestrow {

// A 32-bit float as text for the posture agent's command lines: the shortest
// digits that read back as the same value, always with a decimal point ("0.0",
// "90.0", "-0.5"), in exponent form for magnitudes below 0.0001 or above 2^24
// ("1e-05", "1.6777218e+07").
std::string floatText(float value);

}  // namespace kestrow
