#pragma once

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/TlsSocket.h"
#include "shared/Connection.h"
#include "shared/TlsSettings.h"

namespace kestrow {

// A TLS-over-TCP connection on Asio and OpenSSL. An accepted connection takes the
// server role, an outgoing one the client role; both use the same TlsSettings.
// An outgoing connection that cannot reach its peer reports waiting with the
// error and tries again every retryDelay until it is cancelled.
class TransportConnection final : public Connection,
                                  public std::enable_shared_from_this<TransportConnection> {
  public:
    static constexpr std::chrono::milliseconds retryDelay{1000};

    // A socket a listener accepted; unstarted. Its TLS handshake must end within
    // tlsLimit of the start, else the connection is cancelled.
    static std::shared_ptr<TransportConnection> accepted(
        asio::ip::tcp::socket socket, std::shared_ptr<const TlsSettings> tls,
        std::chrono::steady_clock::duration tlsLimit);
    // A connection to host (a name or an address) and port; unstarted.
    static std::shared_ptr<TransportConnection> outgoing(std::string host, std::uint16_t port,
                                                         std::shared_ptr<const TlsSettings> tls);

    // No delay, keep-alive after 5 idle seconds, and the interactive-video traffic class.
    static void applySocketOptions(asio::ip::tcp::socket& socket);

    void setStateHandler(StateHandler handler) override;
    void start(SerialQueue& queue) override;
    void receive(std::size_t length, ReceiveHandler handler) override;
    void send(Message message, SendHandler handler) override;
    void cancel() override;
    std::optional<NetworkPath> currentPath() const override;
    std::string remoteEndpoint() const override;

    // From any thread: neither secured nor cancelled yet.
    bool isHandshaking() const { return !secured_ && !cancelled_; }
    // From any thread: cancels the connection on its own queue, or as it starts
    // when it has not started yet.
    void cancelSoon();

    // Private use by the factories.
    struct Token {};
    TransportConnection(Token, std::shared_ptr<const TlsSettings> tls);

  private:
    struct Outgoing {
        Bytes message;  // what is still to go, in the sender's spare buffer
        SendHandler handler;
    };
    struct Receiving {
        std::size_t length = 0;
        Bytes bytes;  // what has arrived so far
        ReceiveHandler handler;
    };

    void report(State state, std::optional<NetworkError> error = std::nullopt);
    void makeStream(asio::ip::tcp::socket socket);
    void connect();
    void retryLater(const NetworkError& error);
    void handshake(TlsSocket::Role role);
    void readMore(std::shared_ptr<Receiving> receiving);
    void writeNext();
    void failOutbox(const NetworkError& error);
    bool connected() const;

    std::shared_ptr<const TlsSettings> tls_;
    SerialQueue* queue_ = nullptr;
    std::optional<asio::ip::tcp::socket> acceptedSocket_;  // until start
    std::string host_;
    std::uint16_t port_ = 0;
    std::unique_ptr<TlsSocket> stream_;
    std::unique_ptr<asio::ip::tcp::resolver> resolver_;
    std::shared_ptr<asio::ip::tcp::socket> connecting_;  // while a connect is under way
    std::unique_ptr<asio::steady_timer> retry_;
    std::chrono::steady_clock::duration tlsLimit_{};  // accepted ones only
    std::unique_ptr<asio::steady_timer> tlsTimer_;
    StateHandler stateHandler_;
    std::deque<Outgoing> outbox_;
    bool writing_ = false;
    // Written on the queue, read from any thread too.
    std::atomic<bool> secured_ = false;
    std::atomic<bool> cancelled_ = false;
    std::atomic<SerialQueue*> startedOn_ = nullptr;
    std::atomic<bool> cancelRequested_ = false;
};

}  // namespace kestrow
