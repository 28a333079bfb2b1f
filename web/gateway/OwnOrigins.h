#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrow::web {

// The origins of the gateway's own page, one for each name its certificate carries
// and 127.0.0.1: "https://<name>:<port>" (no port for 443, as browsers write it).
// Only a page of these may open the WebSocket.
std::vector<std::string> ownOrigins(const std::vector<std::string>& names, std::uint16_t port);

// The Content-Security-Policy of every answer: the page's own files only, and its
// WebSocket to the gateway itself under each of its names.
std::string contentSecurityPolicy(const std::vector<std::string>& origins);

}  // namespace kestrow::web
