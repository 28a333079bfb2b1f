/*
 * Implements the password-authenticated exchange: a password, channel name and sid are hashed to a
 * generator, each party multiplies it by its scalar to get a share, and the peer's share times the
 * own scalar gives the common point K. sessionKey then hashes K, the sid and the transcript into
 * the session key. Both parties get the same key only if they fed in the same password, channel,
 * sid, shares and data.
 */
#include "web/crypto/Cpace.h"

#include <sodium.h>

#include <stdexcept>
#include <string>

namespace kestrow::web {
namespace {

// Called before each direct use of libsodium's random or group setup here. Repeating it is
// harmless: sodium_init returns 1 when the library is already running, and only a negative result
// is a failure.
void startSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

// One byte for each 7 bits of length, and at least one: 127 takes 1 byte, 128 takes 2. It has to
// agree with the loop in appendWithLength, or the reserved sizes would be wrong.
std::size_t lengthPrefixSize(std::size_t length) {
    std::size_t size = 1;
    for (; length >= 0x80; length >>= 7) ++size;
    return size;
}

// The size of value with its length in front. Buffers that take secrets are given
// their whole size first: growing one would leave unwiped copies behind.
std::size_t withLengthSize(ByteView value) {
    return lengthPrefixSize(value.size()) + value.size();
}

}  // namespace

void appendWithLength(Bytes& out, ByteView value) {
    std::size_t length = value.size();
    // Low 7 bits go first, with the top bit set while more follow. A length of 300 (0x12C) is
    // written as AC 02: the cast keeps the low byte of 300 | 0x80, then 300 >> 7 leaves 2.
    for (; length >= 0x80; length >>= 7) out.push_back(static_cast<std::uint8_t>(length | 0x80));
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), value.begin(), value.end());
}

Bytes generatorString(ByteView prs, ByteView ci, ByteView sid) {
    // The leading 1 is the padding's own length byte. For a 32-byte password, used is 1 + 33 + 18
    // = 52, so 76 zeros follow and DSI, password and padding with their lengths come to exactly
    // 128 bytes. A password that already overfills the block gets empty padding, still with its
    // length byte.
    const std::size_t used = 1 + lengthPrefixSize(prs.size()) + prs.size() +
                             lengthPrefixSize(cpaceDsi.size()) + cpaceDsi.size();
    const Bytes padding(used < cpaceHashBlock ? cpaceHashBlock - used : 0);
    Bytes out;
    out.reserve(withLengthSize(bytesOf(cpaceDsi)) + withLengthSize(prs) + withLengthSize(padding) +
                withLengthSize(ci) + withLengthSize(sid));
    appendWithLength(out, bytesOf(cpaceDsi));
    appendWithLength(out, prs);
    appendWithLength(out, padding);
    appendWithLength(out, ci);
    appendWithLength(out, sid);
    return out;
}

SecretPoint generator(ByteView prs, ByteView ci, ByteView sid) {
    startSodium();
    Bytes text = generatorString(prs, ci, sid);
    std::array<std::uint8_t, crypto_hash_sha512_BYTES> hash{};
    crypto_hash_sha512(hash.data(), text.data(), text.size());
    SecretPoint point;
    // The map takes all 64 bytes of the hash, so nobody learns the generator's discrete logarithm
    // to any known base.
    crypto_core_ristretto255_from_hash(point.data(), hash.data());
    // The string and its hash hold the password.
    wipe(text);
    wipe(hash);
    return point;
}

Scalar randomScalar() {
    startSodium();
    Scalar y;
    crypto_core_ristretto255_scalar_random(y.data());
    return y;
}

Bytes initiatorResponderTranscript(ByteView ya, ByteView ada, ByteView yb, ByteView adb) {
    Bytes out;
    out.reserve(withLengthSize(ya) + withLengthSize(ada) + withLengthSize(yb) +
                withLengthSize(adb));
    appendWithLength(out, ya);
    appendWithLength(out, ada);
    appendWithLength(out, yb);
    appendWithLength(out, adb);
    return out;
}

Cpace::Cpace(ByteView prs, ByteView ci, ByteView sid) : Cpace(prs, ci, sid, randomScalar()) {}

Cpace::Cpace(ByteView prs, ByteView ci, ByteView sid, Scalar y)
    : sid_(sid.begin(), sid.end()), y_(std::move(y)) {
    // The generator lives only in this constructor; the object keeps the scalar and the share made
    // from it.
    const SecretPoint g = generator(prs, ci, sid);
    // A zero scalar gives the identity, which leaves the share all zeros: the
    // peer's own check refuses it.
    if (crypto_scalarmult_ristretto255(share_.data(), y_.data(), g.data()) != 0) share_.fill(0);
}

std::optional<SecretPoint> Cpace::sharedPoint(ByteView peerShare) const {
    // libsodium reads 32 bytes through the bare pointer, whatever the span's size, so the length
    // has to be checked first.
    if (peerShare.size() != pointSize) return std::nullopt;
    SecretPoint k;
    // Fails when the share does not decode and when the product is the identity.
    if (crypto_scalarmult_ristretto255(k.data(), y_.data(), peerShare.data()) != 0)
        return std::nullopt;
    return k;
}

std::optional<SessionKey> Cpace::initiatorKey(ByteView ownData, ByteView peerShare,
                                              ByteView peerData) const {
    // The initiator's own share and data go first, while responderKey puts the peer's first. Both
    // parties therefore hash the same bytes.
    return sessionKey(peerShare,
                      initiatorResponderTranscript(share_, ownData, peerShare, peerData));
}

std::optional<SessionKey> Cpace::responderKey(ByteView ownData, ByteView peerShare,
                                              ByteView peerData) const {
    return sessionKey(peerShare,
                      initiatorResponderTranscript(peerShare, peerData, share_, ownData));
}

std::optional<SessionKey> Cpace::sessionKey(ByteView peerShare, ByteView transcript) const {
    const std::optional<SecretPoint> k = sharedPoint(peerShare);
    if (!k) return std::nullopt;
    static const std::string isk = std::string(cpaceDsi) + "_ISK";
    Bytes prefix;
    prefix.reserve(withLengthSize(bytesOf(isk)) + withLengthSize(sid_) + withLengthSize(k->view()));
    appendWithLength(prefix, bytesOf(isk));
    appendWithLength(prefix, sid_);
    appendWithLength(prefix, k->view());
    // Hashing in two updates gives the same digest as hashing prefix and transcript joined,
    // without copying K into another buffer.
    crypto_hash_sha512_state state;
    crypto_hash_sha512_init(&state);
    crypto_hash_sha512_update(&state, prefix.data(), prefix.size());
    crypto_hash_sha512_update(&state, transcript.data(), transcript.size());
    SessionKey key;
    crypto_hash_sha512_final(&state, key.data());
    wipe(prefix);
    // The hash state has absorbed K, so it is wiped like the prefix.
    wipe({reinterpret_cast<std::uint8_t*>(&state), sizeof state});
    return key;
}

}  // namespace kestrow::web
