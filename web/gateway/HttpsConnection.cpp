/*
 * Runs one browser's TLS connection as a chain of asynchronous steps: handshake, read a request,
 * answer it, read the next. Each pending step's handler holds a shared pointer to the connection,
 * which keeps it alive; when a step starts no successor, the object goes. A WebSocket upgrade from
 * an allowed origin leaves this loop and moves the stream to a BrowserSocket. The constructor and
 * destructor keep the shared context's count of connections.
 */
#include "web/gateway/HttpsConnection.h"

#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <algorithm>

#include "web/gateway/BrowserSocket.h"
#include "web/gateway/GatewayLog.h"

namespace kestrow::web {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

constexpr std::string_view socketTarget = "/ws";

void setSafetyHeaders(http::response<http::string_body>& response, const GatewayContext& context) {
    response.set("Content-Security-Policy", context.securityPolicy);
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Referrer-Policy", "no-referrer");
}

}  // namespace

HttpsConnection::HttpsConnection(boost::asio::ip::tcp::socket socket,
                                 boost::asio::ssl::context& tls, GatewayContext& context)
    : stream_(std::move(socket), tls), context_(context) {
    boost::system::error_code ignored;
    address_ =
        beast::get_lowest_layer(stream_).socket().remote_endpoint(ignored).address().to_string();
    ++context_.connections;
}

HttpsConnection::~HttpsConnection() {
    --context_.connections;
}

void HttpsConnection::start() {
    context_.web->assertCurrent();
    beast::get_lowest_layer(stream_).expires_after(idleLimit);
    stream_.async_handshake(boost::asio::ssl::stream_base::server,
                            [self = shared_from_this()](const beast::error_code& error) {
                                // After a failed handshake nothing new is started, so this handler
                                // held the last reference and the destructor closes the socket.
                                if (!error) self->read();
                            });
}

void HttpsConnection::read() {
    // A parser takes a single message, so each request needs a new one. buffer_ stays, as it may
    // already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(headerLimit);
    // A body over 8192 bytes fails the read, and arrived() then closes without an answer.
    parser_->body_limit(headerLimit);
    beast::get_lowest_layer(stream_).expires_after(idleLimit);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](const beast::error_code& error, std::size_t) {
                         self->arrived(error);
                     });
}

void HttpsConnection::arrived(const beast::error_code& error) {
    context_.web->assertCurrent();
    if (error) {
        close();
        return;
    }
    const Request& request = parser_->get();
    // The target must match exactly: "/ws?a=1" is answered as a file request.
    if (beast::websocket::is_upgrade(request) && request.target() == socketTarget) {
        // Browsers set Origin themselves, and a page's script cannot change it. A missing header
        // reads as an empty string and is compared like any other.
        const std::string_view origin(request[http::field::origin]);
        if (std::find(context_.origins.begin(), context_.origins.end(), origin) ==
            context_.origins.end()) {
            log("Refused a WebSocket from " + address_ + ": its page is not the gateway's own");
            auto refused = std::make_shared<Response>(http::status::forbidden, request.version());
            setSafetyHeaders(*refused, context_);
            refused->set(http::field::content_type, "text/plain; charset=utf-8");
            refused->body() = "Forbidden\n";
            refused->prepare_payload();
            send(std::move(refused), true);
            return;
        }
        // Set before the stream is moved, so that close() leaves the moved-from stream alone.
        handedOver_ = true;
        // The deadline of the request loop would otherwise still run and could cut off an idle
        // WebSocket.
        beast::get_lowest_layer(stream_).expires_never();
        std::make_shared<BrowserSocket>(std::move(stream_), context_, address_)
            ->accept(parser_->release());
        return;
    }
    auto response = std::make_shared<Response>(answerTo(request));
    send(std::move(response), !request.keep_alive());
}

HttpsConnection::Response HttpsConnection::answerTo(const Request& request) const {
    Response response(http::status::ok, request.version());
    setSafetyHeaders(response, context_);
    const bool reads = request.method() == http::verb::get || request.method() == http::verb::head;
    std::optional<WebFiles::File> file;
    if (!reads) {
        response.result(http::status::method_not_allowed);
        // The lookup happens inside the condition, so after a refused method or an unknown path
        // `file` is empty and the plain text branch below answers.
        response.set(http::field::allow, "GET, HEAD");
    } else if (file = context_.files.fileFor(request.target()); !file) {
        response.result(http::status::not_found);
    }
    if (file) {
        response.set(http::field::content_type, file->contentType);
        if (file->isIndex) response.set(http::field::cache_control, "no-store");
        response.body() = std::move(file->body);
    } else {
        response.set(http::field::content_type, "text/plain; charset=utf-8");
        response.body() =
            response.result() == http::status::not_found ? "Not found\n" : "Method not allowed\n";
    }
    // The length is set before the body is cleared, so HEAD reports what GET would send: for "Not
    // found\n", Content-Length 10 and no body.
    response.prepare_payload();
    if (request.method() == http::verb::head) response.body().clear();
    response.keep_alive(request.keep_alive());
    return response;
}

void HttpsConnection::send(std::shared_ptr<Response> response, bool last) {
    beast::get_lowest_layer(stream_).expires_after(idleLimit);
    // async_write only refers to the response, so the handler's copy of the pointer must keep it
    // alive until the write ends.
    http::async_write(
        stream_, *response,
        [self = shared_from_this(), response, last](const beast::error_code& error, std::size_t) {
            if (error || last) {
                self->close();
            } else {
                self->read();
            }
        });
}

void HttpsConnection::close() {
    if (handedOver_) return;
    beast::get_lowest_layer(stream_).close();
}

}  // namespace kestrow::web
