#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/Bytes.h"
#include "web/crypto/Secret.h"

// CPace over ristretto255 with SHA-512 (the ciphersuite CPACE-RISTR255-SHA512), with
// the initiator-responder transcript. The curve arithmetic is libsodium's.
namespace kestrow::web {

inline constexpr std::string_view cpaceDsi = "CPaceRistretto255";
// SHA-512's input block: the generator string pads the password to fill it.
inline constexpr std::size_t cpaceHashBlock = 128;
inline constexpr std::size_t pointSize = 32;

// A group element in its public encoding.
using Point = std::array<std::uint8_t, pointSize>;
using Scalar = Secret<32>;
// A point that would let a holder test passwords, or is the shared secret K.
using SecretPoint = Secret<pointSize>;
using SessionKey = Secret<64>;  // the ISK

inline ByteView bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Appends value with its length in front, in LEB128.
void appendWithLength(Bytes& out, ByteView value);

// lv_cat(DSI, PRS, zero padding, CI, sid): the padding fills SHA-512's first block.
Bytes generatorString(ByteView prs, ByteView ci, ByteView sid);

// The session's generator: ristretto255's element derivation of the generator
// string's SHA-512. As secret as the password: it lets a holder test guesses.
SecretPoint generator(ByteView prs, ByteView ci, ByteView sid);

// A uniformly random non-zero scalar.
Scalar randomScalar();

// lv_cat(Ya, ADa) || lv_cat(Yb, ADb).
Bytes initiatorResponderTranscript(ByteView ya, ByteView ada, ByteView yb, ByteView adb);

// One party's side of a CPace run: its scalar, and its share on the session's generator.
class Cpace {
  public:
    Cpace(ByteView prs, ByteView ci, ByteView sid);  // a random scalar
    Cpace(ByteView prs, ByteView ci, ByteView sid, Scalar y);

    const Point& share() const { return share_; }

    // K = y·X; nothing when X is no group element's encoding or K is the identity.
    std::optional<SecretPoint> sharedPoint(ByteView peerShare) const;

    // The ISK of the initiator-responder transcript, A's share and data first;
    // nothing where sharedPoint gives nothing.
    std::optional<SessionKey> initiatorKey(ByteView ownData, ByteView peerShare,
                                           ByteView peerData) const;
    std::optional<SessionKey> responderKey(ByteView ownData, ByteView peerShare,
                                           ByteView peerData) const;

  private:
    std::optional<SessionKey> sessionKey(ByteView peerShare, ByteView transcript) const;

    Bytes sid_;
    Scalar y_;
    Point share_{};
};

}  // namespace kestrow::web
