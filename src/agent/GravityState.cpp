#include "agent/GravityState.h"

#include <algorithm>
#include <cmath>

namespace kestrow::agent {

namespace {

std::uint64_t component(float value) {
    double limited = std::isnan(value) ? -1.0 : std::clamp(static_cast<double>(value), -1.0, 1.0);
    // nearbyint rounds in the default mode: to nearest, ties to even.
    auto scaled = static_cast<std::int16_t>(std::nearbyint(limited * 10000.0));
    return static_cast<std::uint16_t>(scaled);
}

}  // namespace

std::uint64_t gravityState(float x, float y, float z) {
    return component(x) | component(y) << 16 | component(z) << 32 | std::uint64_t{1} << 48;
}

}  // namespace kestrow::agent
