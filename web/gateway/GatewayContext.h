#pragma once

#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/TlsSettings.h"
#include "web/crypto/PairingThrottle.h"
#include "web/gateway/Relays.h"
#include "web/gateway/WaitingStarts.h"
#include "web/gateway/WebFiles.h"
#include "web/gateway/WebQueue.h"

namespace kestrow::web {

using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;
using SocketStream = boost::beast::websocket::stream<TlsStream>;
using Clock = std::function<std::chrono::steady_clock::time_point()>;

// What every browser connection of one gateway shares. Set before the gateway
// listens and read-only after, but for the fields marked as the web queue's.
struct GatewayContext {
    GatewayContext(WebFiles files, const PreSharedKey& key);
    ~GatewayContext();  // wipes the key
    GatewayContext(const GatewayContext&) = delete;
    GatewayContext& operator=(const GatewayContext&) = delete;

    WebFiles files;
    PreSharedKey key;
    std::string ownName;  // what the gateway calls itself in a pairing
    std::vector<std::string> origins;
    std::string securityPolicy;
    Clock clock;
    std::shared_ptr<WebQueue> web;
    std::unique_ptr<Relays> relays;

    // The web queue's.
    PairingThrottle throttle;
    WaitingStarts waiting;
    std::size_t connections = 0;
};

}  // namespace kestrow::web
