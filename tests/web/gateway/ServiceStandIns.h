#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Bytes.h"
#include "shared/TlsSettings.h"

namespace kestrow::test {

class TestHost;

// A streaming host stand-in (the headset tests' TestHost) announced in the local
// registry under a UDID: what the gateway relays to it is recorded. Its header keeps
// the standalone Asio away from the files of Beast's.
class StandInHost {
  public:
    // answers: how many messages of answerSize bytes it sends back for each one it
    // gets (a service that floods a browser that stopped reading).
    StandInHost(const std::string& udid, const PreSharedKey& key, int answers = 0,
                std::size_t answerSize = 0);
    ~StandInHost();

    // What clients sent after the handshake, pings left out: kind byte and payload.
    std::vector<std::pair<std::uint8_t, Bytes>> input();

  private:
    std::unique_ptr<TestHost> host_;
};

// The name the running hub announced: the one hub service in the local registry.
std::string announcedHubName();

}  // namespace kestrow::test
