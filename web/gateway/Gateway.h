#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/TlsSettings.h"
#include "web/gateway/WebCertificate.h"

namespace kestrow::web {

struct GatewaySetup {
    std::filesystem::path webFolder;  // the web app's files
    WebCertificate certificate;
    std::vector<std::string> names;  // the certificate's names: the page's own origins
    PreSharedKey key{};              // the pairing key; the gateway keeps its own copy
    std::string hubName;             // the hub a browser asking for "hub" reaches
    std::uint16_t firstPort = 7443;  // 0: any free port
    int portTries = 20;
    // The throttle's clock (a benchmark moves it on instead of waiting minutes).
    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
};

// The browser gateway: HTTPS and WebSocket on one port (Beast, on the web queue),
// each paired browser relayed to its service as a headset (on the relay queue).
class Gateway {
  public:
    explicit Gateway(GatewaySetup setup);  // wipes setup.key
    ~Gateway();
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;

    // Listens on firstPort, else on the next free one up, at most portTries ports;
    // the port it listens on. Throws kestrow::Error ("Gateway") with a sentence for
    // the user when none is free or TLS cannot use the certificate.
    std::uint16_t listen();
    // The browsers' connections open now (files and WebSockets).
    std::size_t connections();

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace kestrow::web
