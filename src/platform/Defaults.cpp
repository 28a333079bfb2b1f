#include "platform/Defaults.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <random>

#include "platform/Places.h"
#include "platform/WriteAll.h"

namespace fs = std::filesystem;

namespace kestrow {

namespace {

// Read-modify-write of the one file must not lose a concurrent update.
std::mutex& fileMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

Defaults::Defaults(fs::path file) : file_(std::move(file)) {}

Defaults Defaults::standard() { return Defaults(places::configHome() / "kestrow" / "defaults.json"); }

nlohmann::json Defaults::read() const {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return nlohmann::json::object();
    auto settings = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    return settings.is_object() ? settings : nlohmann::json::object();
}

bool Defaults::write(const nlohmann::json& settings) const {
    std::error_code error;
    fs::create_directories(file_.parent_path(), error);
    std::random_device random;
    fs::path temp = file_;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(random());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool written = writeAll(fd, settings.dump(2) + "\n") && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temp.c_str(), file_.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::optional<nlohmann::json> Defaults::value(const std::string& key) const {
    std::lock_guard lock(fileMutex());
    auto settings = read();
    auto found = settings.find(key);
    if (found == settings.end()) return std::nullopt;
    return *found;
}

bool Defaults::boolValue(const std::string& key) const {
    auto found = value(key);
    return found && found->is_boolean() && found->get<bool>();
}

bool Defaults::set(const std::string& key, nlohmann::json value) {
    std::lock_guard lock(fileMutex());
    auto settings = read();
    settings[key] = std::move(value);
    return write(settings);
}

bool Defaults::remove(const std::string& key) {
    std::lock_guard lock(fileMutex());
    auto settings = read();
    settings.erase(key);
    return write(settings);
}

}  // namespace kestrow
