/*
 * Carries a handshake from the gateway's offer to a sealed channel in two calls. start turns the
 * offer into a CPace share followed by the service name, leaving the run in cpace_ and its sid in
 * sid_. finish takes that run, derives the session keys from the answer and checks the gateway's
 * tag, so without a successful start before it there is nothing to finish.
 */
#include "web/crypto/BrowserPairing.h"

#include <algorithm>
#include <stdexcept>

#include "web/crypto/KeySchedule.h"

namespace kestrow::web {

BrowserPairing::BrowserPairing(std::span<const std::uint8_t, 32> key, std::string service)
    : BrowserPairing(key, std::move(service), randomScalar()) {}

BrowserPairing::BrowserPairing(std::span<const std::uint8_t, 32> key, std::string service,
                               Scalar ya)
    : key_(key), service_(std::move(service)), ya_(std::move(ya)) {
    if (service_.size() < minServiceSize || service_.size() > maxServiceSize)
        throw std::invalid_argument("the service must be 3 to 200 bytes");
}

std::optional<Bytes> BrowserPairing::start(std::span<const std::uint8_t> offer) {
    const std::optional<ByteView> body =
        pairingBody(offer, PairingMessage::offer, 1 + sidSize, 1 + sidSize);
    // Key and scalar are taken out before the checks below, so a bad offer uses them up as well.
    // The resets matter: a moved-from optional still holds a value, and a second start would
    // otherwise get past the !ya test.
    std::optional<Secret<32>> key = std::move(key_);
    key_.reset();
    std::optional<Scalar> ya = std::move(ya_);
    ya_.reset();
    if (!ya || !body || (*body)[0] != pairingVersion) return std::nullopt;
    std::copy(body->begin() + 1, body->end(), sid_.begin());
    cpace_.emplace(key->view(), channelBytes(), sid_, std::move(*ya));
    Bytes message{static_cast<std::uint8_t>(PairingMessage::start)};
    message.insert(message.end(), cpace_->share().begin(), cpace_->share().end());
    message.insert(message.end(), service_.begin(), service_.end());
    return message;
}

std::optional<BrowserPairing::Finished> BrowserPairing::finish(
    std::span<const std::uint8_t> answer) {
    const std::optional<ByteView> body = pairingBody(
        answer, PairingMessage::answer, 2 * pointSize + minNameSize, 2 * pointSize + maxNameSize);
    std::optional<Cpace> cpace = std::move(cpace_);
    cpace_.reset();
    if (!cpace || !body) return std::nullopt;
    const ByteView yb = body->first(pointSize);
    const ByteView proof = body->subspan(pointSize, sizeof(Tag));
    // The proof is a 32-byte Tag, the same size as a point, so 2 * pointSize skips both and the
    // name begins at body offset 64.
    const ByteView name = body->subspan(2 * pointSize);
    const ByteView service = bytesOf(service_);
    const std::optional<SessionKey> isk = cpace->initiatorKey(service, yb, name);
    if (!isk) return std::nullopt;
    const PairingKeys keys = pairingKeys(*isk, sid_);
    // Ya, service, Yb, name: the gateway builds the same order from its side, and any difference
    // in these bytes makes both tags fail.
    const Bytes transcript = initiatorResponderTranscript(cpace->share(), service, yb, name);
    const Tag own = hmacSha256(keys.confirmBrowser, transcript);
    Finished finished{{static_cast<std::uint8_t>(PairingMessage::confirm)},
                      sameTag(proof, hmacSha256(keys.confirmGateway, transcript)),
                      std::nullopt};
    finished.confirm.insert(finished.confirm.end(), own.begin(), own.end());
    if (finished.gatewayProved)
        finished.channel.emplace(keys.sealBrowserToGateway, keys.sealGatewayToBrowser);
    return finished;
}

}  // namespace kestrow::web
