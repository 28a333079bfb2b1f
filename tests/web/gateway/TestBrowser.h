#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/Bytes.h"
#include "shared/TlsSettings.h"

namespace kestrow::test {

// A GET over TLS (the certificate taken as it is and its fingerprint noted).
struct HttpAnswer {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string fingerprint;  // of the certificate the gateway presented
};
HttpAnswer fetch(std::uint16_t port, const std::string& target);
// The status of a WebSocket upgrade of /ws from a page of that origin (101: upgraded).
int upgradeStatus(std::uint16_t port, const std::string& origin);

// A browser's WebSocket to the gateway at wss://127.0.0.1:<port>/ws, made of Beast's
// WebSocket client and the browser's side of the pairing. Every wait has a limit.
class TestBrowser {
  public:
    static std::string ownOrigin(std::uint16_t port) {
        return "https://127.0.0.1:" + std::to_string(port);
    }

    explicit TestBrowser(std::uint16_t port, const std::string& origin = {});
    ~TestBrowser();
    TestBrowser(const TestBrowser&) = delete;
    TestBrowser& operator=(const TestBrowser&) = delete;

    // Whether the WebSocket opened.
    bool opened() const { return opened_; }

    struct Received {
        Bytes bytes;
        bool text = false;
    };
    // The next message; nothing when the gateway closed or none came in time.
    std::optional<Received> receive(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Whether the gateway ends the WebSocket within the limit (messages before are skipped).
    bool ends(std::chrono::milliseconds limit = std::chrono::seconds(20));
    void sendBinary(ByteView message);
    void sendText(const std::string& text);

    // The pairing as the web app does it: reads the offer, sends start for the
    // service, reads the answer, sends confirm. False when a step failed; whether the
    // gateway took the code shows in what comes next ("refused", or sealed messages).
    bool pair(const PreSharedKey& key, const std::string& service);
    bool gatewayProved() const { return gatewayProved_; }

    // After pairing: a sealed message (kind byte, payload), and the next one opened.
    void sendSealed(std::uint8_t kind, ByteView payload);
    Bytes sealedBytes(std::uint8_t kind, ByteView payload);  // sealed but not sent
    std::optional<std::pair<std::uint8_t, Bytes>> receiveSealed(
        std::chrono::milliseconds limit = std::chrono::seconds(20));
    // The next sealed message of that kind, skipping others.
    std::optional<Bytes> receiveKind(std::uint8_t kind,
                                     std::chrono::milliseconds limit = std::chrono::seconds(30));

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    bool opened_ = false;
    bool gatewayProved_ = false;
};

}  // namespace kestrow::test
