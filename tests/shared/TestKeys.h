#pragma once

#include <cstdint>

#include "shared/TlsSettings.h"

namespace kestrow::test {

// A key of 32 equal bytes: tests need distinct keys, not derived ones.
inline PreSharedKey keyOf(std::uint8_t fill) {
    PreSharedKey key{};
    key.fill(fill);
    return key;
}

}  // namespace kestrow::test
