#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <asio/io_context.hpp>

#include "shared/Bytes.h"
#include "shared/NetworkError.h"
#include "shared/NetworkPath.h"

namespace kestrow {

// One TLS stream connection as the Wire uses it. The transport implements it; a
// listener hands connections over unstarted. Every method is called on the queue
// the connection was started on, and every handler runs there.
class Connection {
public:
    enum class State { setup, preparing, waiting, ready, failed, cancelled };

    // The error comes with waiting and failed.
    using StateHandler = std::function<void(State, const std::optional<NetworkError>&)>;
    // Exactly the asked length; or fewer bytes (maybe none) with an error; or no
    // bytes and no error once the other side has finished sending.
    using ReceiveHandler = std::function<void(Bytes, const std::optional<NetworkError>&)>;
    // Called once the bytes are handed to the network stack, with the error if any
    // and the message's buffer back, for the sender to reuse.
    using SendHandler = std::function<void(Bytes sent, const std::optional<NetworkError>&)>;

    virtual ~Connection() = default;

    // An empty handler removes the current one; no state is reported after that.
    virtual void setStateHandler(StateHandler handler) = 0;
    virtual void start(asio::io_context& queue) = 0;
    virtual void receive(std::size_t length, ReceiveHandler handler) = 0;
    // One complete message; messages go out in the order given.
    virtual void send(Bytes message, SendHandler handler) = 0;
    // Ends the connection; the state handler, if still set, then reports cancelled.
    virtual void cancel() = 0;

    // For texts only.
    virtual std::optional<NetworkPath> currentPath() const = 0;
    virtual std::string remoteEndpoint() const = 0;
};

}  // namespace kestrow
