#pragma once

#include <openssl/types.h>
#include <asio/error_code.hpp>
#include <asio/ip/tcp.hpp>

namespace kestrow {

// An OpenSSL BIO over a non-blocking Asio TCP socket, so that OpenSSL reads and
// writes the socket itself: records go between the kernel and OpenSSL's own
// buffers with no buffer in between. A socket that would block makes OpenSSL ask
// for a retry; the owner waits for the socket and calls OpenSSL again. Writes
// never raise SIGPIPE. The socket must outlive the BIO.
BIO* newSocketBio(asio::ip::tcp::socket& socket);

// The socket's own error behind the BIO's last failed read or write; none when
// the last read met the end of the stream or nothing failed.
asio::error_code socketBioError(BIO* bio);

}  // namespace kestrow
