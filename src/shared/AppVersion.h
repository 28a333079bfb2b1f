#pragma once

#include <string>
#include <string_view>

namespace kestrow {

// This build's version (the project version it was built with), or "unknown".
// Sent in the version handshake and shown in reports.
const std::string& appVersion();

// A compiled-in version text as appVersion shows it: "unknown" when empty.
std::string appVersionFrom(std::string_view compiled);

}  // namespace kestrow
