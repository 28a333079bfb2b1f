#include "shared/NetworkError.h"

#include <cerrno>
#include <cstring>

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace kestrow {

namespace {

std::string errnoMessage(int value) {
    char buffer[256];
    // The GNU strerror_r returns the message, which need not be in buffer.
    return ::strerror_r(value, buffer, sizeof buffer);
}

std::string tlsMessage(int status) {
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    const char* reason =
        ERR_reason_error_string(static_cast<unsigned long>(static_cast<unsigned int>(status)));
    return reason ? reason : "unknown";
}

const char* const unreachable =
    "Your Mac can't be reached. Campus, office and guest Wi-Fi often stop devices from talking to "
    "each other: "
    "try a phone hotspot or home Wi-Fi, and turn off any VPN.";
const char* const localNetworkOff =
    "Local Network access is off for Kestrow. Turn it on in Settings > Privacy & Security > Local "
    "Network.";

}  // namespace

std::string details(const NetworkError& error) {
    const std::string number = std::to_string(error.code);
    switch (error.domain) {
        case NetworkError::Domain::posix:
            return "POSIX " + number + " (" + errnoMessage(error.code) + ")";
        case NetworkError::Domain::dnsService:
            return "DNS-SD " + number + " (" + error.text + ")";
        case NetworkError::Domain::tls:
            return "TLS " + number + " (" + tlsMessage(error.code) + ")";
        case NetworkError::Domain::other:
            break;
    }
    return error.text;
}

std::optional<std::string> hint(const NetworkError& error) {
    if (error.domain == NetworkError::Domain::posix) {
        switch (error.code) {
            case ENETUNREACH:
            case ETIMEDOUT:
            case EHOSTDOWN:
            case EHOSTUNREACH:
                return unreachable;
            case ENETDOWN:
                return "This headset has no working network.";
            case ECONNREFUSED:
                return "Your Mac answered, but nothing is listening. Quit Kestrow on your Mac and "
                       "open it again.";
            case EPERM:
            case EACCES:
                return localNetworkOff;
            default:
                return std::nullopt;
        }
    }
    if (error.domain == NetworkError::Domain::dnsService) {
        switch (error.code) {
            case dnsServiceError::noSuchName:
            case dnsServiceError::noSuchRecord:
                return "Your Mac's name was not found. The hub may have stopped, or the network "
                       "hides devices from "
                       "each other.";
            case dnsServiceError::policyDenied:
                return localNetworkOff;
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace kestrow
