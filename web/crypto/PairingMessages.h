#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/Bytes.h"
#include "web/crypto/Cpace.h"
#include "web/crypto/KeySchedule.h"

// The browser pairing's four messages before the key confirmation is done, each one
// WebSocket binary message whose first byte is its type:
//   offer   (gateway) 1, protocol version, sid (16)
//   start   (browser) 2, Ya (32), ADa: the service (3 to 200 bytes)
//   answer  (gateway) 3, Yb (32), Tb (32), ADb: the gateway's name (1 to 64 bytes)
//   confirm (browser) 4, Ta (32)
namespace kestrow::web {

enum class PairingMessage : std::uint8_t { offer = 1, start = 2, answer = 3, confirm = 4 };

inline constexpr std::uint8_t pairingVersion = 1;
// CPace's channel identifier.
inline constexpr std::string_view pairingChannel = "kestrow-web";
inline constexpr std::size_t sidSize = 16;
inline constexpr std::size_t minServiceSize = 3;
inline constexpr std::size_t maxServiceSize = 200;
inline constexpr std::size_t minNameSize = 1;
inline constexpr std::size_t maxNameSize = 64;
// No message before the confirmation is done may be larger: a gateway reads no more
// of one. Every layout above is well below it.
inline constexpr std::size_t maxPairingMessageSize = 1024;
static_assert(1 + pointSize + maxServiceSize <= maxPairingMessageSize);
static_assert(1 + 2 * pointSize + maxNameSize <= maxPairingMessageSize);

using Sid = std::array<std::uint8_t, sidSize>;

inline ByteView channelBytes() {
    return bytesOf(pairingChannel);
}

// The message's body after its type byte, when it has that type and a size in
// [1 + minBody, 1 + maxBody].
inline std::optional<ByteView> pairingBody(ByteView message, PairingMessage type,
                                           std::size_t minBody, std::size_t maxBody) {
    if (message.empty() || message[0] != static_cast<std::uint8_t>(type) ||
        message.size() - 1 < minBody || message.size() - 1 > maxBody)
        return std::nullopt;
    return message.subspan(1);
}

}  // namespace kestrow::web
