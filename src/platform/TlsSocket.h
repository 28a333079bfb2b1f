#pragma once

#include <openssl/types.h>
#include <asio/buffer.hpp>
#include <asio/error_code.hpp>
#include <asio/ip/tcp.hpp>

#include <array>
#include <cstddef>
#include <functional>
#include <span>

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
    // All of buffer, or an error.
    void write(asio::const_buffer buffer, Transferred done);
    // Writes what the socket takes now of the pieces, one after the other, and
    // returns that count; never waits; sets error when the connection failed. A
    // short piece shares its record with what follows it. Bytes of a record the
    // socket took only in part are not counted: the next write must start with
    // them (a copy serves). Only while no write is under way.
    std::size_t writeNow(std::span<const asio::const_buffer> pieces, asio::error_code& error);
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
    // Writes the pieces from byte `count` on, adding what the socket takes to count,
    // until all is written or the socket is full.
    Need put(std::span<const asio::const_buffer> pieces, std::size_t& count,
             asio::error_code& error);
    // What an OpenSSL call that did not succeed needs: the socket ready, or nothing
    // more with `error` set.
    Need failed(int result, asio::error_code& error);

    asio::ip::tcp::socket socket_;
    SSL* ssl_ = nullptr;
    std::array<unsigned char, 16 * 1024> joined_{};  // one record's worth of short pieces
};

}  // namespace kestrow
