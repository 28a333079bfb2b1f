#pragma once

#include <asio/buffer.hpp>
#include <asio/error_code.hpp>
#include <asio/ip/tcp.hpp>
#include <openssl/types.h>

#include <cstddef>
#include <functional>

namespace kestrow {

// TLS on a non-blocking TCP socket, with OpenSSL working the socket itself: a
// record goes from the kernel into OpenSSL's buffer and is decrypted straight
// into the caller's buffer, and the other way round, with no copy in between. One
// handshake, then at most one read and one write at a time, all on the socket's
// queue. A completion never runs inside the call that started it; its handler
// keeps the owner, and so this socket, alive until it has run.
class TlsSocket {
public:
    enum class Role { client, server };
    using Done = std::function<void(const asio::error_code&)>;
    using Transferred = std::function<void(const asio::error_code&, std::size_t)>;

    // Takes the socket and makes it non-blocking. Throws std::bad_alloc when
    // OpenSSL has no memory for the session.
    TlsSocket(asio::ip::tcp::socket socket, SSL_CTX* context);
    ~TlsSocket();

    TlsSocket(const TlsSocket&) = delete;
    TlsSocket& operator=(const TlsSocket&) = delete;

    void handshake(Role role, Done done);
    // All of buffer, or fewer bytes with an error: asio::error::eof when the peer
    // closed TLS, asio::ssl::error::stream_truncated when it just hung up.
    void read(asio::mutable_buffer buffer, Transferred done);
    // All of buffer, as full records, or an error.
    void write(asio::const_buffer buffer, Transferred done);
    // Ends the connection without a TLS close; pending operations fail.
    void close();

    asio::ip::tcp::socket& socket() { return socket_; }
    const asio::ip::tcp::socket& socket() const { return socket_; }

private:
    enum class Need { nothing, readable, writable };
    struct Handshaking;
    struct Reading;
    struct Writing;

    template <class Operation>
    void proceed(Operation operation, bool started);
    // What an OpenSSL call that did not succeed needs: the socket ready, or nothing
    // more with `error` set.
    Need failed(int result, asio::error_code& error);

    asio::ip::tcp::socket socket_;
    SSL* ssl_ = nullptr;
};

}  // namespace kestrow
