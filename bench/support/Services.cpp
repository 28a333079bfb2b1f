#include "Services.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "Programs.h"
#include "platform/Places.h"

namespace kestrow::bench {

namespace {

namespace fs = std::filesystem;

std::optional<Service> liveService(const fs::path& file) {
    Service service{.name = file.filename().string()};
    long port = 0;
    std::ifstream in(file);
    if (!(in >> port >> service.pid) || port <= 0 || port > 65535) return std::nullopt;
    service.port = static_cast<std::uint16_t>(port);
    // A file whose process has ended is left over from an earlier stream.
    if (service.pid <= 0 || ::kill(service.pid, 0) != 0) return std::nullopt;
    return service;
}

}  // namespace

std::optional<Service> findService(const std::string& type, const std::string& name) {
    const fs::path folder = places::runtimeDir() / "services" / type;
    if (!name.empty()) return liveService(folder / name);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (auto service = liveService(entry.path())) return service;
    }
    return std::nullopt;
}

Service waitForService(const std::string& type, const std::string& name,
                       std::chrono::milliseconds limit) {
    std::optional<Service> found;
    if (!waitUntil([&] { return (found = findService(type, name)).has_value(); }, limit,
                   std::chrono::milliseconds(5)))
        throw std::runtime_error(type + " " + name + " was never announced");
    return *found;
}

}  // namespace kestrow::bench
