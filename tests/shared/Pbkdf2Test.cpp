#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>

#include "shared/Pbkdf2.h"

namespace kestrow {
namespace {

std::array<std::uint8_t, 32> openSslPbkdf2(const std::string& password, const std::string& salt,
                                           int iterations) {
    std::array<std::uint8_t, 32> key{};
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                                reinterpret_cast<const unsigned char*>(salt.data()),
                                static_cast<int>(salt.size()), iterations, EVP_sha256(),
                                static_cast<int>(key.size()), key.data()),
              1);
    return key;
}

TEST(Pbkdf2, MatchesOpenSslForKeysAndSaltsAroundTheBlockSize) {
    // HMAC hashes keys longer than SHA-256's 64-byte block first and pads shorter
    // ones; the salt and the block index together may cross a block.
    struct Case {
        std::string password;
        std::string salt;
        int iterations;
    };
    const Case cases[] = {
        {"ABCD2345", "kestrow-pairing-v1", 1},
        {"ABCD2345", "kestrow-pairing-v1", 2},
        {"ABCD2345", "kestrow-pairing-v1", 4096},
        {"", "salt", 3},
        {"password", "", 3},
        {std::string(63, 'a'), "salt", 5},
        {std::string(64, 'b'), "salt", 5},
        {std::string(65, 'c'), "salt", 5},
        {std::string(200, '\xff'), std::string(59, 's'), 5},
        {std::string("pass\0word", 9), std::string(60, '\0'), 7},
        {"key", std::string(130, 'x'), 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pbkdf2HmacSha256(c.password, c.salt, c.iterations),
                  openSslPbkdf2(c.password, c.salt, c.iterations))
            << c.password.size() << "-byte password, " << c.salt.size() << "-byte salt, "
            << c.iterations << " iterations";
    }
}

TEST(Pbkdf2, GivesThePublishedTestVector) {
    // PBKDF2-HMAC-SHA256, P = "passwd", S = "salt", c = 1: the first 32 bytes of
    // the published 64-byte result (each 32-byte block is computed alone).
    const std::array<std::uint8_t, 32> expected = {0x55, 0xac, 0x04, 0x6e, 0x56, 0xe3, 0x08, 0x9f,
                                                   0xec, 0x16, 0x91, 0xc2, 0x25, 0x44, 0xb6, 0x05,
                                                   0xf9, 0x41, 0x85, 0x21, 0x6d, 0xde, 0x04, 0x65,
                                                   0xe6, 0x8b, 0x9d, 0x57, 0xc2, 0x0d, 0xac, 0xbc};
    EXPECT_EQ(pbkdf2HmacSha256("passwd", "salt", 1), expected);
}

}  // namespace
}  // namespace kestrow
