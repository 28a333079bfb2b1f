#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/Bytes.h"
#include "web/crypto/Cpace.h"
#include "web/crypto/Secret.h"

// What a browser pairing derives from CPace's session key: the two confirmation
// MAC keys and the two sealing keys, each HKDF-SHA-256 of the ISK with the
// connection's sid as salt.
namespace kestrow::web {

using Key = Secret<32>;
using Tag = std::array<std::uint8_t, 32>;

inline constexpr std::string_view confirmGatewayInfo = "kestrow-web confirm gateway";
inline constexpr std::string_view confirmBrowserInfo = "kestrow-web confirm browser";
inline constexpr std::string_view sealBrowserToGatewayInfo = "kestrow-web seal browser to gateway";
inline constexpr std::string_view sealGatewayToBrowserInfo = "kestrow-web seal gateway to browser";

Key hkdfSha256(ByteView ikm, ByteView salt, std::string_view info);
Tag hmacSha256(const Key& key, ByteView data);
// In time that depends only on the length.
bool sameTag(ByteView a, ByteView b);

struct PairingKeys {
    Key confirmGateway;        // kB
    Key confirmBrowser;        // kA
    Key sealBrowserToGateway;  // kAB
    Key sealGatewayToBrowser;  // kBA
};

PairingKeys pairingKeys(const SessionKey& isk, ByteView sid);

}  // namespace kestrow::web
