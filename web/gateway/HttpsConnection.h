#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <memory>
#include <optional>
#include <string>

#include "web/gateway/GatewayContext.h"

namespace kestrow::web {

// One browser's TLS connection: its requests for the web app's files, until it asks
// for the WebSocket at /ws from the gateway's own page, which a BrowserSocket then
// takes over. Runs on the web queue.
class HttpsConnection : public std::enable_shared_from_this<HttpsConnection> {
  public:
    static constexpr std::chrono::seconds idleLimit{30};
    static constexpr std::uint32_t headerLimit = 8192;

    HttpsConnection(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls,
                    GatewayContext& context);
    ~HttpsConnection();
    HttpsConnection(const HttpsConnection&) = delete;
    HttpsConnection& operator=(const HttpsConnection&) = delete;

    void start();

  private:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;
    using Response = boost::beast::http::response<boost::beast::http::string_body>;

    void read();
    void arrived(const boost::beast::error_code& error);
    Response answerTo(const Request& request) const;
    void send(std::shared_ptr<Response> response, bool last);
    void close();

    TlsStream stream_;
    GatewayContext& context_;
    std::string address_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    bool handedOver_ = false;
};

}  // namespace kestrow::web
