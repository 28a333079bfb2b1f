#pragma once

#include <asio/error_code.hpp>

#include "shared/NetworkError.h"

namespace kestrow {

// An Asio/OpenSSL failure as the kind of network error the texts tell apart: TLS
// library errors are TLS errors, system errors POSIX, name resolution DNS-SD.
NetworkError networkError(const asio::error_code& error);

// A failure of the TLS handshake. The other side hanging up in the middle of it
// is a TLS failure too: a peer with another key does exactly that.
NetworkError handshakeError(const asio::error_code& error);

}  // namespace kestrow
