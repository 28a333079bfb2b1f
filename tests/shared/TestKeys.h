#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/Bytes.h"
#include "shared/TlsSettings.h"

namespace kestrow::test {

// A key of 32 equal bytes: tests need distinct keys, not derived ones.
inline PreSharedKey keyOf(std::uint8_t fill) {
    PreSharedKey key{};
    key.fill(fill);
    return key;
}

// A frame as it travels: the big-endian length (which may disagree with the
// payload, for tests of bad headers), the kind byte, the payload.
inline Bytes frameBytes(std::uint8_t kind, std::uint32_t length, std::string_view payload = {}) {
    std::string bytes = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                         static_cast<char>(length >> 8), static_cast<char>(length), static_cast<char>(kind)};
    bytes += payload;
    return toBytes(bytes);
}

}  // namespace kestrow::test
