#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrow::bench {

// A service in this machine's local registry
// ($XDG_RUNTIME_DIR/kestrow/services/<type>/<name>), as a headset here finds it.
struct Service {
    std::string name;
    std::uint16_t port = 0;
    pid_t pid = -1;  // the process that announced it
};

// The service of that type and name whose process still runs; with an empty name,
// the first such service of the type.
std::optional<Service> findService(const std::string& type, const std::string& name = {});

// The same, waiting for it to appear. Throws std::runtime_error after `limit`.
Service waitForService(const std::string& type, const std::string& name,
                       std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace kestrow::bench
