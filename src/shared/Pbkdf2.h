#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kestrow {

// PBKDF2 with HMAC-SHA-256 as its pseudo-random function, for one output block:
// the 32 bytes a pre-shared key needs. Bit-identical to OpenSSL's
// PKCS5_PBKDF2_HMAC with the same arguments and an output length of 32.
// iterations must be at least 1. Never fails; may run on any thread.
std::array<std::uint8_t, 32> pbkdf2HmacSha256(std::string_view password, std::string_view salt,
                                              int iterations);

}  // namespace kestrow
