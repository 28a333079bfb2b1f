#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "base/Bytes.h"
#include "web/crypto/Secret.h"

// One paired browser connection's messages after the key confirmation: AES-256-GCM,
// one key per direction, the nonce four zero bytes and the big-endian count of the
// messages sealed in that direction before, no additional data; a message is the
// ciphertext followed by the 16-byte tag. Once a message does not open, none does.
// Movable, not copyable; the key schedules are wiped when it goes.
namespace kestrow::web {

inline constexpr std::size_t sealTagSize = 16;

class SealedChannel {
  public:
    SealedChannel(const Secret<32>& sealKey, const Secret<32>& openKey);
    SealedChannel(SealedChannel&&) noexcept;
    SealedChannel& operator=(SealedChannel&&) noexcept;
    ~SealedChannel();

    // The next outgoing message.
    Bytes seal(std::span<const std::uint8_t> plaintext);
    // The next incoming message's plaintext; nothing when it does not open (a
    // changed, replayed or reordered message), and for every message after that.
    std::optional<Bytes> open(std::span<const std::uint8_t> message);

    bool failed() const { return failed_; }

  private:
    struct Direction;
    std::unique_ptr<Direction> out_;
    std::unique_ptr<Direction> in_;
    bool failed_ = false;
};

}  // namespace kestrow::web
