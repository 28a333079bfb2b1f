/*
 * Walks one connection through offered, answered and done. start consumes the pairing key and
 * scalar, derives the session's keys, answers with the gateway's own proof and stores the tag it
 * expects back; confirm compares that tag and turns the stored keys into a channel. step_ guards
 * the order, while expectedConfirm_ and keys_ carry the result of start over to confirm.
 */
#include "web/crypto/GatewayPairing.h"

#include <sodium.h>

#include <stdexcept>

#include "web/crypto/ServiceName.h"

namespace kestrow::web {
namespace {

Sid randomSid() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    Sid sid{};
    randombytes_buf(sid.data(), sid.size());
    return sid;
}

}  // namespace

GatewayPairing::GatewayPairing(std::span<const std::uint8_t, 32> key, std::string ownName)
    : GatewayPairing(key, std::move(ownName), randomSid(), randomScalar()) {}

GatewayPairing::GatewayPairing(std::span<const std::uint8_t, 32> key, std::string ownName,
                               const Sid& sid, Scalar yb)
    : key_(key), ownName_(std::move(ownName)), sid_(sid), yb_(std::move(yb)) {
    if (ownName_.size() < minNameSize || ownName_.size() > maxNameSize)
        throw std::invalid_argument("the gateway's name must be 1 to 64 bytes");
}

// Changes no state, so calling it again gives the same bytes with the same sid.
Bytes GatewayPairing::offer() const {
    Bytes message{static_cast<std::uint8_t>(PairingMessage::offer), pairingVersion};
    message.insert(message.end(), sid_.begin(), sid_.end());
    return message;
}

std::optional<GatewayPairing::Started> GatewayPairing::start(
    std::span<const std::uint8_t> message) {
    const std::optional<ByteView> body = pairingBody(
        message, PairingMessage::start, pointSize + minServiceSize, pointSize + maxServiceSize);
    // The old step is read before it is overwritten. step_ stays at done until the answer is
    // complete, so every early return below leaves a pairing that confirm refuses.
    const bool first = step_ == Step::offered;
    step_ = Step::done;
    const std::optional<Secret<32>> key = std::move(key_);
    key_.reset();
    std::optional<Scalar> yb = std::move(yb_);
    yb_.reset();
    // first also guarantees that key and yb hold values: the constructor sets both, and the call
    // that empties them moves step_ away from offered for good.
    if (!first || !body || !isServiceName(body->subspan(pointSize))) return std::nullopt;
    const ByteView ya = body->first(pointSize);
    const ByteView service = body->subspan(pointSize);
    const ByteView name = bytesOf(ownName_);
    const Cpace cpace(key->view(), channelBytes(), sid_, std::move(*yb));
    std::optional<SessionKey> isk = cpace.responderKey(name, ya, service);
    if (!isk) return std::nullopt;
    keys_ = pairingKeys(*isk, sid_);
    const Bytes transcript = initiatorResponderTranscript(ya, service, cpace.share(), name);
    // Computed now because the transcript and the shares are not kept for confirm.
    Tag expected = hmacSha256(keys_->confirmBrowser, transcript);
    expectedConfirm_ = Secret<32>(expected);
    wipe(expected);
    const Tag proof = hmacSha256(keys_->confirmGateway, transcript);
    Started started{{static_cast<std::uint8_t>(PairingMessage::answer)},
                    std::string(asText(service))};
    // Yb, proof, name: the name goes last because it is the one part of variable length, and
    // finish takes whatever follows the first 64 body bytes as the name.
    started.answer.insert(started.answer.end(), cpace.share().begin(), cpace.share().end());
    started.answer.insert(started.answer.end(), proof.begin(), proof.end());
    started.answer.insert(started.answer.end(), name.begin(), name.end());
    step_ = Step::answered;
    return started;
}

std::optional<SealedChannel> GatewayPairing::confirm(std::span<const std::uint8_t> message) {
    const std::optional<ByteView> body =
        pairingBody(message, PairingMessage::confirm, sizeof(Tag), sizeof(Tag));
    // The order of the tests matters: body is dereferenced only once it is known to hold a value.
    // Whatever the outcome, this attempt is the last, as step_ becomes done.
    const bool right = step_ == Step::answered && body && sameTag(*body, expectedConfirm_.view());
    step_ = Step::done;
    expectedConfirm_ = Secret<32>();
    if (!right) {
        keys_.reset();
        return std::nullopt;
    }
    // The channel is built before keys_ is reset, since its arguments refer into keys_.
    SealedChannel channel(keys_->sealGatewayToBrowser, keys_->sealBrowserToGateway);
    keys_.reset();
    return channel;
}

}  // namespace kestrow::web
