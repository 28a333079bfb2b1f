#pragma once

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "web/crypto/GatewayPairing.h"
#include "web/crypto/SealedChannel.h"
#include "web/gateway/GatewayContext.h"

namespace kestrow::web {

// One browser's WebSocket: the pairing (offer, start, answer, confirm), then sealed
// messages relayed to and from its service through a ServiceLink. Runs on the web
// queue; the relay runs on the relay queue, and each side hands the other work there.
class BrowserSocket : public std::enable_shared_from_this<BrowserSocket> {
  public:
    // Every message before the pairing is confirmed, and how long each of its two
    // steps may take: from the offer to the start, from the answer to the confirm (a
    // start's wait for the throttle is not timed).
    static constexpr std::size_t pairingMessageLimit = 1024;
    static constexpr std::chrono::seconds pairingLimit{10};
    static constexpr std::size_t messageLimit = 1024 * 1024;
    // Sealed bytes waiting for a browser that stopped reading: past this it is dropped.
    static constexpr std::size_t waitingLimit = 40'000'000;
    static constexpr std::string_view refused = "refused";

    BrowserSocket(TlsStream stream, GatewayContext& context, std::string address);
    ~BrowserSocket();
    BrowserSocket(const BrowserSocket&) = delete;
    BrowserSocket& operator=(const BrowserSocket&) = delete;

    void accept(boost::beast::http::request<boost::beast::http::string_body> request);

  private:
    enum class Step { start, answering, confirm, version, relaying, ending };
    struct Outgoing {
        Bytes bytes;
        bool text = false;
        bool last = false;  // closes the WebSocket once written
    };

    void armPairingLimit();
    void read();
    void arrived(const boost::beast::error_code& error);
    void paired(ByteView message);
    void admit();
    void leaveWaiting();
    void opened(ByteView message);
    void fromService(Bytes message);
    void serviceEnded(const std::string& reason);
    void startRelay(ByteView version);
    void send(Outgoing outgoing);
    void writeNext();
    void end();

    SocketStream socket_;
    GatewayContext& context_;
    std::string address_;
    Step step_ = Step::start;
    GatewayPairing pairing_;
    std::optional<SealedChannel> channel_;
    Bytes answer_;
    std::string service_;
    std::chrono::steady_clock::time_point admittedAt_;  // when its failure was counted
    bool waiting_ = false;                              // among the waiting starts
    boost::beast::flat_buffer incoming_;
    std::deque<Outgoing> outgoing_;
    std::size_t waitingBytes_ = 0;
    bool writing_ = false;
    boost::asio::steady_timer limit_;
    boost::asio::steady_timer delay_;
    std::unique_ptr<ServiceLink> relay_;
};

}  // namespace kestrow::web
