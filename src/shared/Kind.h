#pragma once

#include <cstdint>
#include <optional>

namespace kestrow {

// The kind byte of a frame. Who sends which kind, and what its payload is, is
// listed in docs/protocol.md.
enum class Kind : std::uint8_t {
    hello = 1,
    config = 2,
    frame = 3,
    touch = 4,
    button = 5,
    ping = 6,
    devices = 7,
    open = 8,
    shutdown = 9,
    hinge = 10,
    crown = 11,
    turn = 12,
    gravity = 13,
    deploy = 14,
    version = 15,
};

// The kind with that value; nothing for 0 and 16 to 255.
constexpr std::optional<Kind> kindFromByte(std::uint8_t byte) {
    if (byte < 1 || byte > 15) return std::nullopt;
    return static_cast<Kind>(byte);
}

constexpr std::uint8_t toByte(Kind kind) {
    return static_cast<std::uint8_t>(kind);
}

}  // namespace kestrow
