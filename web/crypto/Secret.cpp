/*
 * Hands the wiping of secrets to libsodium's sodium_memzero.
 */
#include "web/crypto/Secret.h"

#include <sodium.h>

namespace kestrow::web {

void wipe(std::span<std::uint8_t> bytes) noexcept {
    sodium_memzero(bytes.data(), bytes.size());
}

}  // namespace kestrow::web
