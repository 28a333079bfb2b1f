#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kestrow {

// A hardware button, one byte in a button message.
enum class SimButton : std::uint8_t {
    home = 0,
    power = 1,
    volumeUp = 2,
    volumeDown = 3,
    action = 4,
    camera = 5,
    crown = 6,
    side = 7,
};

inline constexpr std::array<SimButton, 8> allSimButtons = {
    SimButton::home,   SimButton::power,  SimButton::volumeUp, SimButton::volumeDown,
    SimButton::action, SimButton::camera, SimButton::crown,    SimButton::side,
};

// The button with that value; nothing above 7.
constexpr std::optional<SimButton> simButtonFromByte(std::uint8_t byte) {
    if (byte > 7) return std::nullopt;
    return static_cast<SimButton>(byte);
}

constexpr std::uint8_t toByte(SimButton button) {
    return static_cast<std::uint8_t>(button);
}

}  // namespace kestrow
