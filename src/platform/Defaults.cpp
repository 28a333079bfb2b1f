#include "platform/Defaults.h"

#include <fstream>
#include <mutex>

#include "platform/Places.h"
#include "platform/ReplaceFile.h"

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
    return !replaceFile(file_, settings.dump(2) + "\n", 0600);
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
