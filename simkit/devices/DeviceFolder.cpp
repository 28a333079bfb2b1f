#include "simkit/devices/DeviceFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "simkit/protocol/RuntimeProtocol.h"
#include "simkit/protocol/UniqueFd.h"

namespace fs = std::filesystem;

namespace kestrow::simkit {

fs::path DeviceFolder::socket() const {
    return path_ / kSocketName;
}

DeviceRecord DeviceFolder::read() const {
    std::ifstream in(description(), std::ios::binary);
    if (!in) throw std::runtime_error("The device has no description.");
    std::ostringstream text;
    text << in.rdbuf();
    nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded()) throw std::runtime_error("The device description is not JSON.");
    DeviceRecord record = DeviceRecord::fromJson(json);
    if (record.udid != udid())
        throw std::runtime_error("The device description belongs to another device.");
    return record;
}

void DeviceFolder::write(const DeviceRecord& record) const {
    fs::path temporary = path_ / ("device.json." + std::to_string(::getpid()) + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << record.toJson().dump(2) << '\n';
        if (!out.flush()) throw std::runtime_error("Could not write " + temporary.string() + ".");
    }
    std::error_code error;
    fs::rename(temporary, description(), error);
    if (error) {
        fs::remove(temporary, error);
        throw std::runtime_error("Could not write " + description().string() + ".");
    }
}

bool DeviceFolder::runtimeRunning() const {
    UniqueFd lock(::open(lockFile().c_str(), O_RDONLY | O_CLOEXEC));
    if (!lock) return false;
    if (::flock(lock.get(), LOCK_SH | LOCK_NB) == 0) return false;
    return errno == EWOULDBLOCK;
}

std::optional<pid_t> DeviceFolder::runtimePid() const {
    if (!runtimeRunning()) return std::nullopt;
    std::ifstream in(lockFile());
    long pid = 0;
    if (!(in >> pid) || pid <= 1) return std::nullopt;
    return static_cast<pid_t>(pid);
}

std::string DeviceFolder::state() const {
    if (!runtimeRunning()) return "Shutdown";
    try {
        std::string written = read().state;
        return written == "Shutdown" ? "Booting" : written;
    } catch (const std::exception&) {
        return "Booting";
    }
}

}  // namespace kestrow::simkit
