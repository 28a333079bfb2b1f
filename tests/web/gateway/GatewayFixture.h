#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "shared/TlsSettings.h"
#include "web/gateway/Gateway.h"

namespace kestrow::test {

// A gateway in this process on a free port, serving a small web folder of the
// test's own (index.html and app.js), with a certificate made for "localhost".
struct RunningGateway {
    std::unique_ptr<web::Gateway> gateway;
    std::uint16_t port = 0;
    std::string fingerprint;
};
RunningGateway startGateway(const PreSharedKey& key, const std::string& hubName = {},
                            web::GatewaySetup setup = {});

// The web folder startGateway serves.
std::filesystem::path webFolder();

// A file's permission bits.
mode_t modeOf(const std::filesystem::path& file);

// The key of a pairing code.
PreSharedKey keyOf(const std::string& code);

}  // namespace kestrow::test
