#include "platform/TlsSocket.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <asio/post.hpp>
#include <asio/ssl/error.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "platform/SocketBio.h"

namespace kestrow {

namespace {

// What one read from the socket may take: several records at once, rather than
// each record's header and body in two reads.
constexpr std::size_t readAhead = 64 * 1024;

}  // namespace

// Each operation makes OpenSSL calls until it is done or needs the socket.
struct TlsSocket::Handshaking {
    Done done;

    Need step(TlsSocket& socket, asio::error_code& error) {
        ERR_clear_error();
        const int result = SSL_do_handshake(socket.ssl_);
        return result == 1 ? Need::nothing : socket.failed(result, error);
    }
    void finish(const asio::error_code& error) { done(error); }
};

struct TlsSocket::Reading {
    asio::mutable_buffer buffer;
    std::size_t count = 0;
    Transferred done;

    Need step(TlsSocket& socket, asio::error_code& error) {
        auto* data = static_cast<unsigned char*>(buffer.data());
        while (count < buffer.size()) {
            std::size_t read = 0;
            ERR_clear_error();
            const int result = SSL_read_ex(socket.ssl_, data + count, buffer.size() - count, &read);
            if (result != 1) return socket.failed(result, error);
            count += read;
        }
        return Need::nothing;
    }
    void finish(const asio::error_code& error) { done(error, count); }
};

struct TlsSocket::Writing {
    asio::const_buffer buffer;
    std::size_t count = 0;
    Transferred done;

    Need step(TlsSocket& socket, asio::error_code& error) {
        return socket.put({&buffer, 1}, count, error);
    }
    void finish(const asio::error_code& error) { done(error, count); }
};

TlsSocket::TlsSocket(asio::ip::tcp::socket socket, SSL_CTX* context) : socket_(std::move(socket)) {
    // Owned here until the constructor is through, so a throw leaves nothing behind.
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context),
                                                  &SSL_free);  // refers to the context
    if (!ssl) throw std::bad_alloc();
    asio::error_code ignored;
    socket_.non_blocking(true, ignored);
    BIO* bio = newSocketBio(socket_);
    SSL_set_bio(ssl.get(), bio, bio);  // one reference, for both directions
    // Keep the record buffers between messages: video frames follow each other closely.
    SSL_clear_mode(ssl.get(), SSL_MODE_RELEASE_BUFFERS);
    SSL_set_read_ahead(ssl.get(), 1);
    SSL_set_default_read_buffer_len(ssl.get(), readAhead);
    // A read must never have to write, nor a write to read.
    SSL_set_options(ssl.get(), SSL_OP_NO_RENEGOTIATION);
    // A write counts each record as the socket takes it, and a record the socket
    // took only in part is finished from a copy of its bytes elsewhere: a sender
    // hands over its own buffer and copies only what did not go at once.
    SSL_set_mode(ssl.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    ssl_ = ssl.release();
}

TlsSocket::~TlsSocket() {
    SSL_free(ssl_);
}

void TlsSocket::handshake(Role role, Done done) {
    if (role == Role::server) {
        SSL_set_accept_state(ssl_);
    } else {
        SSL_set_connect_state(ssl_);
    }
    proceed(Handshaking{std::move(done)}, true);
}

void TlsSocket::read(asio::mutable_buffer buffer, Transferred done) {
    proceed(Reading{buffer, 0, std::move(done)}, true);
}

void TlsSocket::write(asio::const_buffer buffer, Transferred done) {
    proceed(Writing{buffer, 0, std::move(done)}, true);
}

std::size_t TlsSocket::writeNow(std::span<const asio::const_buffer> pieces,
                                asio::error_code& error) {
    std::size_t count = 0;
    put(pieces, count, error);
    return count;
}

void TlsSocket::close() {
    asio::error_code ignored;
    socket_.shutdown(asio::socket_base::shutdown_both, ignored);
    socket_.close(ignored);
}

template <class Operation>
void TlsSocket::proceed(Operation operation, bool started) {
    asio::error_code error;
    const Need need = operation.step(*this, error);
    if (need == Need::nothing) {
        if (!started) {
            operation.finish(error);
            return;
        }
        asio::post(socket_.get_executor(), [operation = std::move(operation), error]() mutable {
            operation.finish(error);
        });
        return;
    }
    const auto wait =
        need == Need::readable ? asio::socket_base::wait_read : asio::socket_base::wait_write;
    socket_.async_wait(
        wait, [this, operation = std::move(operation)](const asio::error_code& waited) mutable {
            if (waited) {
                operation.finish(waited);
                return;
            }
            proceed(std::move(operation), false);
        });
}

TlsSocket::Need TlsSocket::put(std::span<const asio::const_buffer> pieces, std::size_t& count,
                               asio::error_code& error) {
    // Where byte `count` lies: the piece and the offset in it.
    std::size_t index = 0;
    std::size_t offset = count;
    for (;;) {
        while (index < pieces.size() && offset >= pieces[index].size())
            offset -= pieces[index++].size();
        if (index == pieces.size()) return Need::nothing;
        const auto* data = static_cast<const unsigned char*>(pieces[index].data()) + offset;
        std::size_t length = pieces[index].size() - offset;
        if (length < joined_.size() && index + 1 < pieces.size()) {
            // Joined with what follows, so that a header does not cost a record,
            // and a system call, of its own.
            length = 0;
            for (std::size_t at = index, from = offset;
                 at < pieces.size() && length < joined_.size(); ++at, from = 0) {
                const std::size_t part =
                    std::min(pieces[at].size() - from, joined_.size() - length);
                if (part == 0) continue;  // an empty piece may have no address at all
                std::memcpy(joined_.data() + length,
                            static_cast<const unsigned char*>(pieces[at].data()) + from, part);
                length += part;
            }
            data = joined_.data();
        }
        std::size_t written = 0;
        ERR_clear_error();
        const int result = SSL_write_ex(ssl_, data, length, &written);
        if (result != 1) return failed(result, error);
        count += written;
        offset += written;
    }
}

TlsSocket::Need TlsSocket::failed(int result, asio::error_code& error) {
    const int reason = SSL_get_error(ssl_, result);
    const unsigned long queued = ERR_get_error();
    ERR_clear_error();
    switch (reason) {
        case SSL_ERROR_WANT_READ:
            return Need::readable;
        case SSL_ERROR_WANT_WRITE:
            return Need::writable;
        case SSL_ERROR_ZERO_RETURN:
            error = asio::error::eof;
            break;
        case SSL_ERROR_SYSCALL:
            // The socket failed; or it ended, which a peer may do without closing TLS.
            error = socketBioError(SSL_get_rbio(ssl_));
            if (!error) error = asio::ssl::error::stream_truncated;
            break;
        case SSL_ERROR_SSL:
            if (ERR_GET_LIB(queued) == ERR_LIB_SSL &&
                ERR_GET_REASON(queued) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
                error = asio::ssl::error::stream_truncated;
            } else {
                error = asio::error_code(static_cast<int>(queued), asio::error::get_ssl_category());
            }
            break;
        default:
            error = asio::ssl::error::unexpected_result;
            break;
    }
    return Need::nothing;
}

}  // namespace kestrow
