#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace kestrow {

// The user's settings ("hasPaired", "copied"): one JSON object in a file,
// replaced atomically on every write. A missing, unreadable or corrupt file reads
// as no settings and is left as it is until the next successful write; a failed
// write leaves the previous file intact. Safe to use from any thread.
class Defaults {
public:
    explicit Defaults(std::filesystem::path file);

    // <configHome>/kestrow/defaults.json
    static Defaults standard();

    const std::filesystem::path& file() const { return file_; }

    std::optional<nlohmann::json> value(const std::string& key) const;
    bool boolValue(const std::string& key) const;  // false when absent or not a boolean

    // Returns false when the file could not be written.
    bool set(const std::string& key, nlohmann::json value);
    bool remove(const std::string& key);

private:
    nlohmann::json read() const;
    bool write(const nlohmann::json& settings) const;

    std::filesystem::path file_;
};

}  // namespace kestrow
