#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Announcer.h"
#include "shared/Connection.h"
#include "shared/TlsSettings.h"

namespace kestrow {

// A TLS listener on a free port of every interface. Accepted connections get the
// socket options of TransportConnection and are handed over unstarted. With a
// service, it is announced once the listener is ready and removed when it stops.
// Everything runs on the queue given; release the listener before its queue.
class TransportListener final : public std::enable_shared_from_this<TransportListener> {
public:
    enum class State { ready, waiting, failed, cancelled };

    struct Service {
        std::string name;
        std::string type;  // "_kestrow._tcp" or "_kestrow-hub._tcp"
    };

    using StateHandler = std::function<void(State, const std::optional<NetworkError>&)>;
    using ConnectionHandler = std::function<void(std::shared_ptr<Connection>)>;
    using ServiceHandler = std::function<void(const std::string& name)>;  // the service was added

    // Binds at once; throws kestrow::Error ("Transport", errno) when no port can
    // be had. announcer defaults to Announcer::standard() when there is a service.
    TransportListener(asio::io_context& queue, std::shared_ptr<const TlsSettings> tls,
                      std::optional<Service> service = std::nullopt, std::shared_ptr<Announcer> announcer = nullptr);
    ~TransportListener();

    TransportListener(const TransportListener&) = delete;
    TransportListener& operator=(const TransportListener&) = delete;

    // Set before start. A failed registration is reported as waiting with its error:
    // the listener still takes connections.
    StateHandler stateHandler;
    ConnectionHandler newConnectionHandler;
    ServiceHandler serviceHandler;

    void start();
    void cancel();
    std::uint16_t port() const { return port_; }

private:
    void accept();
    void report(State state, std::optional<NetworkError> error = std::nullopt);

    asio::io_context& queue_;
    std::shared_ptr<const TlsSettings> tls_;
    std::optional<Service> service_;
    std::shared_ptr<Announcer> announcer_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer pause_;
    std::unique_ptr<Announcer::Registration> registration_;
    std::uint16_t port_ = 0;
    bool cancelled_ = false;
};

}  // namespace kestrow
