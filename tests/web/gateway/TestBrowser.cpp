/*
 * Plays a browser against the gateway, with single HTTPS requests and with a WebSocket on /ws that
 * pairs and then exchanges sealed messages. All of it runs on the calling thread, and the socket's
 * reads move forward only while receive() waits. pair() has to succeed before anything is sealed,
 * since it leaves behind the channel that seals and opens later messages. After a failed handshake
 * or read the browser counts as closed and receives nothing more.
 */
#include "TestBrowser.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <cctype>

#include "web/crypto/BrowserPairing.h"
#include "web/crypto/SealedChannel.h"
#include "web/gateway/WebCertificate.h"

namespace kestrow::test {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace {

// The fingerprint of the certificate the gateway presented, as the gateway prints it.
std::string fingerprintOfPeer(SSL* ssl) {
    // get1 hands over a reference of its own, which X509_free gives back below.
    X509* certificate = SSL_get1_peer_certificate(ssl);
    if (!certificate) return {};
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(out, certificate);
    X509_free(certificate);
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    // The data still belongs to the BIO, so it is copied before BIO_free.
    const std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(out);
    return web::fingerprintOf(pem);
}

// The gateway's certificate is its own and no authority vouches for it, so verification is off and
// tests compare fingerprints instead.
net::ssl::context clientTls() {
    net::ssl::context tls(net::ssl::context::tls_client);
    tls.set_verify_mode(net::ssl::verify_none);
    return tls;
}

// Runs the io_context until done is set or the limit passes.
void runUntil(net::io_context& io, const bool& done, std::chrono::milliseconds limit) {
    // An io_context that has run out of work stays stopped, and without a restart the next run
    // would return 0 at once.
    io.restart();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        // Zero means that time ran out or that no work is left, and waiting longer would not help
        // in either case.
        if (io.run_one_until(deadline) == 0) break;
    }
}

// One request on a connection of its own.
HttpAnswer requested(std::uint16_t port, http::request<http::empty_body> request) {
    net::io_context io;
    net::ssl::context tls = clientTls();
    beast::ssl_stream<beast::tcp_stream> stream(io, tls);
    beast::get_lowest_layer(stream).connect(
        tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    stream.handshake(net::ssl::stream_base::client);
    HttpAnswer answer;
    // Taken right after the handshake, so the caller has it even when reading the response fails.
    answer.fingerprint = fingerprintOfPeer(stream.native_handle());
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    beast::error_code error;
    http::read(stream, buffer, response, error);
    if (error) return answer;
    answer.status = static_cast<int>(response.result_int());
    for (const auto& field : response) {
        std::string name(field.name_string());
        // Lower-case names let tests look headers up in one spelling. The cast to unsigned char
        // matters because tolower is undefined for negative values. If a header repeats, the last
        // value stays.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        answer.headers[name] = std::string(field.value());
    }
    answer.body = response.body();
    return answer;
}

}  // namespace

HttpAnswer fetch(std::uint16_t port, const std::string& target) {
    http::request<http::empty_body> request(http::verb::get, target, 11);
    request.keep_alive(false);
    return requested(port, std::move(request));
}

// Sends the upgrade as an ordinary request, so the status can be read whether the gateway accepts
// or turns down the origin. A 101 has no body, so the read ends with its headers.
int upgradeStatus(std::uint16_t port, const std::string& origin) {
    http::request<http::empty_body> request(http::verb::get, "/ws", 11);
    request.set(http::field::connection, "Upgrade");
    request.set(http::field::upgrade, "websocket");
    request.set(http::field::sec_websocket_version, "13");
    request.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
    request.set(http::field::origin, origin);
    return requested(port, std::move(request)).status;
}

struct TestBrowser::Parts {
    net::io_context io;
    net::ssl::context tls = clientTls();
    // Built from io and tls, so it is declared after them and destroyed before them.
    websocket::stream<beast::ssl_stream<beast::tcp_stream>> socket{io, tls};
    beast::flat_buffer incoming;
    // Stays true across calls of receive() while a read is outstanding; readDone tells when that
    // read has finished.
    bool reading = false;
    bool readDone = false;
    beast::error_code readError;
    bool closed = false;
    std::optional<web::SealedChannel> channel;
};

TestBrowser::TestBrowser(std::uint16_t port, const std::string& origin)
    : parts_(std::make_unique<Parts>()) {
    auto& lowest = beast::get_lowest_layer(parts_->socket);
    lowest.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    parts_->socket.next_layer().handshake(net::ssl::stream_base::client);
    const std::string page = origin.empty() ? ownOrigin(port) : origin;
    // Has to be set before the handshake, because it changes the upgrade request that the
    // handshake sends.
    parts_->socket.set_option(websocket::stream_base::decorator(
        [page](websocket::request_type& request) { request.set(http::field::origin, page); }));
    parts_->socket.read_message_max(64 * 1024 * 1024);
    beast::error_code error;
    parts_->socket.handshake("127.0.0.1:" + std::to_string(port), "/ws", error);
    if (error) {
        // A refused upgrade does not throw: receive() then returns nothing at once and ends() is
        // true.
        parts_->closed = true;
        return;
    }
    opened_ = true;
    parts_->socket.binary(true);
}

TestBrowser::~TestBrowser() {
    beast::error_code ignored;
    // Drops the TCP connection without a WebSocket or TLS goodbye. A read still pending holds this
    // object's address, but its handler cannot run, as nothing runs the io_context any more.
    beast::get_lowest_layer(parts_->socket).socket().close(ignored);
}

std::optional<TestBrowser::Received> TestBrowser::receive(std::chrono::milliseconds limit) {
    if (parts_->closed) return std::nullopt;
    // A read that outlasts its limit is not cancelled. The next call waits for the same read,
    // since a WebSocket stream allows only one at a time, so a message arriving between two calls
    // is not lost.
    if (!parts_->reading) {
        parts_->reading = true;
        parts_->readDone = false;
        parts_->socket.async_read(parts_->incoming,
                                  [this](const beast::error_code& error, std::size_t) {
                                      parts_->readError = error;
                                      parts_->readDone = true;
                                  });
    }
    runUntil(parts_->io, parts_->readDone, limit);
    if (!parts_->readDone) return std::nullopt;
    parts_->reading = false;
    if (parts_->readError) {
        parts_->closed = true;
        return std::nullopt;
    }
    const auto data = parts_->incoming.cdata();
    Received received{Bytes(static_cast<const std::uint8_t*>(data.data()),
                            static_cast<const std::uint8_t*>(data.data()) + data.size()),
                      parts_->socket.got_text()};
    // Without this the next message would be appended to this one.
    parts_->incoming.consume(parts_->incoming.size());
    return received;
}

// Reads and discards messages until the connection closes, so data still on its way does not hide
// the end. False means that the limit passed with the connection open.
bool TestBrowser::ends(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!parts_->closed && std::chrono::steady_clock::now() < deadline) {
        receive(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()));
    }
    return parts_->closed;
}

void TestBrowser::sendBinary(ByteView message) {
    beast::error_code error;
    parts_->socket.binary(true);
    // The error is dropped: tests send to connections the gateway may already have ended, and see
    // that through receive() or ends().
    parts_->socket.write(net::buffer(message.data(), message.size()), error);
}

void TestBrowser::sendText(const std::string& text) {
    beast::error_code error;
    parts_->socket.text(true);
    parts_->socket.write(net::buffer(text), error);
    // Later messages are binary again.
    parts_->socket.binary(true);
}

// Goes through offer, start, answer and confirm. False means that a step was missing, came as text
// or could not be processed; a wrong code alone does not make it false.
bool TestBrowser::pair(const PreSharedKey& key, const std::string& service) {
    web::BrowserPairing pairing(key, service);
    auto offer = receive();
    if (!offer || offer->text) return false;
    std::optional<Bytes> start = pairing.start(offer->bytes);
    if (!start) return false;
    sendBinary(*start);
    auto answer = receive(std::chrono::seconds(90));  // a throttled answer waits
    if (!answer || answer->text) return false;
    auto finished = pairing.finish(answer->bytes);
    if (!finished) return false;
    gatewayProved_ = finished->gatewayProved;
    // Sent even when the gateway did not prove itself, so that the gateway gets to judge a wrong
    // code and refuse it.
    sendBinary(finished->confirm);
    parts_->channel = std::move(finished->channel);
    return true;
}

Bytes TestBrowser::sealedBytes(std::uint8_t kind, ByteView payload) {
    // The kind is sealed together with the payload as its first byte, and receiveSealed splits
    // them again in the same way.
    Bytes plain{kind};
    plain.insert(plain.end(), payload.begin(), payload.end());
    return parts_->channel->seal(plain);
}

void TestBrowser::sendSealed(std::uint8_t kind, ByteView payload) {
    sendBinary(sealedBytes(kind, payload));
}

// Nothing comes back for a timeout, a closed connection, a text message, one that does not open or
// an empty one; callers cannot tell these apart from the result.
std::optional<std::pair<std::uint8_t, Bytes>> TestBrowser::receiveSealed(
    std::chrono::milliseconds limit) {
    auto received = receive(limit);
    if (!received || received->text || !parts_->channel) return std::nullopt;
    std::optional<Bytes> plain = parts_->channel->open(received->bytes);
    if (!plain || plain->empty()) return std::nullopt;
    return std::pair{plain->front(), Bytes(plain->begin() + 1, plain->end())};
}

std::optional<Bytes> TestBrowser::receiveKind(std::uint8_t kind, std::chrono::milliseconds limit) {
    // One deadline covers the whole search, so a stream of other kinds cannot stretch the wait:
    // after 4 of 10 seconds spent on skipped messages, the next receive gets 6.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        auto message = receiveSealed(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()));
        if (!message) return std::nullopt;
        if (message->first == kind) return std::move(message->second);
    }
    return std::nullopt;
}

}  // namespace kestrow::test
