#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/Bytes.h"
#include "web/crypto/Cpace.h"
#include "web/crypto/PairingMessages.h"
#include "web/crypto/SealedChannel.h"

// The browser's side of the pairing (CPace's initiator A), as the web app runs it:
// for tests and benchmarks of the gateway. start answers the offer, finish the
// answer; each once and in that order, and a step that fails ends the pairing.
namespace kestrow::web {

class BrowserPairing {
  public:
    // key: the pairing key; service: "hub" or "host <UDID>" (ADa), 3 to 200 bytes.
    BrowserPairing(std::span<const std::uint8_t, 32> key, std::string service);
    // The same with the scalar given, for known-answer tests.
    BrowserPairing(std::span<const std::uint8_t, 32> key, std::string service, Scalar ya);

    // Message 2; nothing when the offer is not one of this version. The key is gone
    // after the first start, whatever its outcome.
    std::optional<Bytes> start(std::span<const std::uint8_t> offer);

    // The confirm to send (always, so that the gateway counts a wrong code), whether
    // the gateway proved it has the key, and then the sealed channel. Nothing when
    // the answer is not well-formed or its share no group element.
    struct Finished {
        Bytes confirm;
        bool gatewayProved = false;
        std::optional<SealedChannel> channel;  // only when the gateway proved the key
    };
    std::optional<Finished> finish(std::span<const std::uint8_t> answer);

  private:
    std::optional<Secret<32>> key_;
    std::string service_;
    std::optional<Scalar> ya_;
    std::optional<Cpace> cpace_;
    Sid sid_{};
};

}  // namespace kestrow::web
