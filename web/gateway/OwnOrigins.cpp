#include "web/gateway/OwnOrigins.h"

namespace kestrow::web {

namespace {

constexpr std::string_view secureScheme = "https://";

}  // namespace

std::vector<std::string> ownOrigins(const std::vector<std::string>& names, std::uint16_t port) {
    const std::string suffix = port == 443 ? "" : ":" + std::to_string(port);
    std::vector<std::string> origins;
    for (const std::string& name : names)
        origins.push_back(std::string(secureScheme) + name + suffix);
    origins.push_back(std::string(secureScheme) + "127.0.0.1" + suffix);
    return origins;
}

std::string contentSecurityPolicy(const std::vector<std::string>& origins) {
    std::string sockets;
    for (const std::string& origin : origins)
        sockets += " wss://" + origin.substr(secureScheme.size());
    return "default-src 'self'; connect-src 'self'" + sockets +
           "; object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

}  // namespace kestrow::web
