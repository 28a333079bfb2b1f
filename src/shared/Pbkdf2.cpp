#include "shared/Pbkdf2.h"

#include <cassert>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/sha.h>

// OpenSSL's own PBKDF2 duplicates a provider digest context, with a heap
// allocation, twice per iteration: three times the cost of the hashing itself,
// and several seconds per key under the sanitizers' allocators. The HMAC key's
// inner and outer SHA-256 states are computed once here and copied by value for
// each iteration. Those value-type contexts are the low-level interface OpenSSL 3
// marks deprecated; its block functions are the same.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace kestrow {

namespace {

constexpr std::size_t blockSize = SHA256_CBLOCK;
constexpr std::size_t digestSize = SHA256_DIGEST_LENGTH;
using Digest = std::array<std::uint8_t, digestSize>;

const unsigned char* bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// HMAC-SHA-256 with one key: the padded key's compression is kept, not redone.
class Hmac {
  public:
    explicit Hmac(std::string_view key) {
        unsigned char padded[blockSize] = {};
        if (key.size() > blockSize) {
            SHA256(bytes(key), key.size(), padded);
        } else if (!key.empty()) {
            std::memcpy(padded, key.data(), key.size());
        }
        unsigned char pad[blockSize];
        for (std::size_t i = 0; i < blockSize; ++i) pad[i] = padded[i] ^ 0x36;
        SHA256_Init(&inner_);
        SHA256_Update(&inner_, pad, blockSize);
        for (std::size_t i = 0; i < blockSize; ++i) pad[i] = padded[i] ^ 0x5c;
        SHA256_Init(&outer_);
        SHA256_Update(&outer_, pad, blockSize);
        OPENSSL_cleanse(padded, sizeof padded);
        OPENSSL_cleanse(pad, sizeof pad);
    }
    ~Hmac() {
        OPENSSL_cleanse(&inner_, sizeof inner_);
        OPENSSL_cleanse(&outer_, sizeof outer_);
    }
    Hmac(const Hmac&) = delete;
    Hmac& operator=(const Hmac&) = delete;

    // The MAC of first followed by second, into out (which may alias either).
    void sign(std::string_view first, std::string_view second, Digest& out) const {
        SHA256_CTX context = inner_;
        SHA256_Update(&context, first.data(), first.size());
        SHA256_Update(&context, second.data(), second.size());
        SHA256_Final(out.data(), &context);
        context = outer_;
        SHA256_Update(&context, out.data(), out.size());
        SHA256_Final(out.data(), &context);
        OPENSSL_cleanse(&context, sizeof context);
    }

  private:
    SHA256_CTX inner_;
    SHA256_CTX outer_;
};

std::string_view view(const Digest& digest) {
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

}  // namespace

std::array<std::uint8_t, 32> pbkdf2HmacSha256(std::string_view password, std::string_view salt,
                                              int iterations) {
    assert(iterations >= 1);
    const Hmac hmac(password);
    constexpr char firstBlock[] = {0, 0, 0, 1};  // the big-endian block index
    Digest chained;
    hmac.sign(salt, {firstBlock, sizeof firstBlock}, chained);
    std::array<std::uint8_t, 32> key = chained;
    for (int i = 1; i < iterations; ++i) {
        hmac.sign(view(chained), {}, chained);
        for (std::size_t j = 0; j < key.size(); ++j) key[j] ^= chained[j];
    }
    OPENSSL_cleanse(chained.data(), chained.size());
    return key;
}

}  // namespace kestrow

#pragma GCC diagnostic pop
