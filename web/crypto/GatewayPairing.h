#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/Bytes.h"
#include "web/crypto/Cpace.h"
#include "web/crypto/KeySchedule.h"
#include "web/crypto/PairingMessages.h"
#include "web/crypto/SealedChannel.h"

// The gateway's side of one browser connection's pairing (CPace's responder B):
// offer, then the browser's start gets the answer, then its confirm the sealed
// channel. Each step is taken once and in that order; anything else ends it.
namespace kestrow::web {

class GatewayPairing {
  public:
    // key: the pairing key; ownName: the gateway's "kestrow-web <version>" (ADb),
    // 1 to 64 bytes. A random sid and scalar.
    GatewayPairing(std::span<const std::uint8_t, 32> key, std::string ownName);
    // The same with the sid and the scalar given, for known-answer tests.
    GatewayPairing(std::span<const std::uint8_t, 32> key, std::string ownName, const Sid& sid,
                   Scalar yb);

    // Message 1, sent as soon as the WebSocket is open.
    Bytes offer() const;

    // Message 3 and the service the browser named (ADa). Nothing when the message is
    // no well-formed start, its service none a gateway serves (isServiceName), its
    // share no group element, or a start came before: the connection ends. The key
    // is gone after the first start, whatever its outcome.
    struct Started {
        Bytes answer;
        std::string service;
    };
    std::optional<Started> start(std::span<const std::uint8_t> message);

    // The sealed channel when the message is the right confirm of the answer given;
    // nothing otherwise (a wrong code among them): the browser is told "refused".
    std::optional<SealedChannel> confirm(std::span<const std::uint8_t> message);

  private:
    enum class Step { offered, answered, done };

    std::optional<Secret<32>> key_;
    std::string ownName_;
    Sid sid_{};
    std::optional<Scalar> yb_;
    Step step_ = Step::offered;
    Secret<32> expectedConfirm_;  // Ta
    std::optional<PairingKeys> keys_;
};

}  // namespace kestrow::web
