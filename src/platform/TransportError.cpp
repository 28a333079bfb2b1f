#include "platform/TransportError.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <asio/error.hpp>
#include <asio/ssl/error.hpp>

namespace kestrow {

NetworkError networkError(const asio::error_code& error) {
    const auto& category = error.category();
    if (category == asio::error::get_ssl_category()) return NetworkError::tls(error.value());
    if (category == asio::ssl::error::get_stream_category()) {
        return NetworkError::tls(
            static_cast<int>(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_UNEXPECTED_EOF_WHILE_READING)));
    }
    if (category == asio::error::get_system_category() || category == std::generic_category()) {
        return NetworkError::posix(error.value());
    }
    if (category == asio::error::get_netdb_category() ||
        category == asio::error::get_addrinfo_category()) {
        const bool unknownName = error == asio::error::host_not_found ||
                                 error == asio::error::host_not_found_try_again ||
                                 error == asio::error::service_not_found;
        return NetworkError::dnsService(
            unknownName ? dnsServiceError::noSuchName : dnsServiceError::unknown, error.message());
    }
    return NetworkError::other(error.message());
}

NetworkError handshakeError(const asio::error_code& error) {
    if (error == asio::error::eof || error == asio::ssl::error::stream_truncated) {
        return NetworkError::tls(
            static_cast<int>(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_UNEXPECTED_EOF_WHILE_READING)));
    }
    return networkError(error);
}

}  // namespace kestrow
