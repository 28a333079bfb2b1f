/*
 * Encrypts and decrypts a stream of messages with AES-256-GCM, one key and one counter for each
 * direction. The counter supplies the nonce and is not sent, so the peer must open messages in
 * exactly the order they were sealed. A lost, repeated or reordered message fails its tag check,
 * and after the first failure open refuses everything that follows.
 */
#include "web/crypto/SealedChannel.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

#include "base/BigEndian.h"

namespace kestrow::web {
namespace {

using Nonce = std::array<std::uint8_t, 12>;

}  // namespace

// One direction's AES-256-GCM context, keyed once, and its message count.
struct SealedChannel::Direction {
    struct Free {
        // Freeing the context cleanses the key schedule it holds.
        void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
    };

    // Sets cipher, key and direction but no nonce. seal and open later pass just a nonce, which
    // keeps the key schedule made here.
    Direction(const Secret<32>& key, bool encrypting) : context(EVP_CIPHER_CTX_new()) {
        if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(),
                                          nullptr, encrypting ? 1 : 0) != 1)
            throw std::runtime_error("AES-256-GCM is not available");
    }

    // The next message's nonce; the count goes on only once the message is done.
    Nonce nonce() const {
        // Four zero bytes, then the count in big-endian order. A count of 258 (0x0102) puts 1 in
        // byte 10 and 2 in byte 11.
        Nonce nonce{};
        for (std::size_t i = 0; i < 8; ++i)
            nonce[4 + i] = static_cast<std::uint8_t>(count >> (56 - 8 * i));
        return nonce;
    }

    std::unique_ptr<EVP_CIPHER_CTX, Free> context;
    std::uint64_t count = 0;
};

// The two peers must pass their keys in opposite order, so that one's sealing key is the other's
// opening key.
SealedChannel::SealedChannel(const Secret<32>& sealKey, const Secret<32>& openKey)
    : out_(std::make_unique<Direction>(sealKey, true)),
      in_(std::make_unique<Direction>(openKey, false)) {}

// Defaulted here, after Direction's definition, because destroying what the pointers own needs the
// complete type.
SealedChannel::SealedChannel(SealedChannel&&) noexcept = default;
SealedChannel& SealedChannel::operator=(SealedChannel&&) noexcept = default;
SealedChannel::~SealedChannel() = default;

Bytes SealedChannel::seal(std::span<const std::uint8_t> plaintext) {
    // OpenSSL takes lengths as int. Leaving room for the tag also keeps the sealed message within
    // the limit that open accepts.
    if (plaintext.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) - sealTagSize)
        throw std::length_error("message too large to seal");
    EVP_CIPHER_CTX* context = out_->context.get();
    const Nonce nonce = out_->nonce();
    // The ciphertext is as long as the plaintext, and the tag follows directly after it.
    Bytes message(plaintext.size() + sealTagSize);
    int written = 0;
    int last = 0;
    if (EVP_EncryptInit_ex(context, nullptr, nullptr, nullptr, nonce.data()) != 1 ||
        EVP_EncryptUpdate(context, message.data(), &written, plaintext.data(),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(context, message.data() + written, &last) != 1 ||
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, sealTagSize,
                            message.data() + plaintext.size()) != 1)
        throw std::runtime_error("AES-256-GCM sealing failed");
    ++out_->count;
    return message;
}

std::optional<Bytes> SealedChannel::open(std::span<const std::uint8_t> message) {
    // The size test comes before the subtraction below, which would wrap around for a message
    // shorter than a tag.
    if (failed_ || message.size() < sealTagSize ||
        message.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        failed_ = true;
        return std::nullopt;
    }
    EVP_CIPHER_CTX* context = in_->context.get();
    const Nonce nonce = in_->nonce();
    const std::size_t size = message.size() - sealTagSize;
    // Never an empty buffer: GCM takes input without an output as additional data.
    Bytes plaintext(std::max<std::size_t>(size, 1));
    std::array<std::uint8_t, sealTagSize> tag{};
    std::copy(message.begin() + static_cast<std::ptrdiff_t>(size), message.end(), tag.begin());
    int written = 0;
    int last = 0;
    // The tag has to be set before the final call, since that is where it is compared. The &&
    // chain stops at the first step that fails.
    const bool opened =
        EVP_DecryptInit_ex(context, nullptr, nullptr, nullptr, nonce.data()) == 1 &&
        EVP_DecryptUpdate(context, plaintext.data(), &written, message.data(),
                          static_cast<int>(size)) == 1 &&
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, sealTagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(context, plaintext.data() + written, &last) == 1;
    if (!opened) {
        // What came out before the tag was checked is not the sender's.
        wipe(plaintext);
        failed_ = true;
        return std::nullopt;
    }
    // Moves on only after a message that opened, in step with the sender's own count.
    ++in_->count;
    // Drops the spare byte when the message held nothing but a tag, so an empty plaintext comes
    // back empty.
    plaintext.resize(size);
    return plaintext;
}

}  // namespace kestrow::web
