#include "platform/SocketBio.h"

#include <openssl/bio.h>
#include <asio/buffer.hpp>
#include <asio/error.hpp>

#include <memory>
#include <new>

namespace kestrow {

namespace {

struct SocketState {
    asio::ip::tcp::socket* socket;
    asio::error_code error;
    bool ended = false;
};

SocketState& stateOf(BIO* bio) {
    return *static_cast<SocketState*>(BIO_get_data(bio));
}

// One outcome of a socket call as OpenSSL wants it: bytes, a retry, or a failure.
int settle(BIO* bio, std::size_t done, const asio::error_code& error, std::size_t* count,
           bool reading) {
    SocketState& state = stateOf(bio);
    BIO_clear_retry_flags(bio);
    *count = done;
    if (!error) return 1;
    if (error == asio::error::would_block || error == asio::error::try_again ||
        error == asio::error::interrupted) {
        if (reading) {
            BIO_set_retry_read(bio);
        } else {
            BIO_set_retry_write(bio);
        }
        return 0;
    }
    if (reading && error == asio::error::eof) {
        state.ended = true;  // OpenSSL asks BIO_eof to tell a clean end from a failure
        state.error = {};
        return 0;
    }
    state.error = error;
    return 0;
}

int readSocket(BIO* bio, char* data, std::size_t size, std::size_t* count) {
    asio::error_code error;
    const std::size_t done = stateOf(bio).socket->read_some(asio::buffer(data, size), error);
    return settle(bio, done, error, count, true);
}

int writeSocket(BIO* bio, const char* data, std::size_t size, std::size_t* count) {
    asio::error_code error;
    const std::size_t done = stateOf(bio).socket->write_some(asio::buffer(data, size), error);
    return settle(bio, done, error, count, false);
}

long control(BIO* bio, int command, long, void*) {
    switch (command) {
        case BIO_CTRL_FLUSH:
            return 1;  // nothing is held back
        case BIO_CTRL_EOF:
            return stateOf(bio).ended ? 1 : 0;
        default:
            return 0;
    }
}

int create(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

int destroy(BIO* bio) {
    delete static_cast<SocketState*>(BIO_get_data(bio));
    BIO_set_data(bio, nullptr);
    return 1;
}

const BIO_METHOD* socketMethod() {
    // Made once and kept for the life of the process, as OpenSSL's own methods are.
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "kestrow socket");
        if (!made || BIO_meth_set_read_ex(made, readSocket) != 1 ||
            BIO_meth_set_write_ex(made, writeSocket) != 1 ||
            BIO_meth_set_ctrl(made, control) != 1 || BIO_meth_set_create(made, create) != 1 ||
            BIO_meth_set_destroy(made, destroy) != 1) {
            throw std::bad_alloc();
        }
        return made;
    }();
    return method;
}

}  // namespace

BIO* newSocketBio(asio::ip::tcp::socket& socket) {
    auto state = std::make_unique<SocketState>(SocketState{&socket, {}, false});
    BIO* bio = BIO_new(socketMethod());
    if (!bio) throw std::bad_alloc();
    BIO_set_data(bio, state.release());  // freed by destroy
    return bio;
}

asio::error_code socketBioError(BIO* bio) {
    return stateOf(bio).error;
}

}  // namespace kestrow
