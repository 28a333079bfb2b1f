#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kestrow {

// The user's settings ("hasPaired", "copied"): one JSON object in a file,
// replaced atomically on every write, compact. A missing file reads as no
// settings. A file that cannot be read, that is larger or nested deeper than the
// JSON records may be (it is then not parsed at all), or that holds no JSON
// object is moved aside once, as "<name>.bad" beside it (replacing an older
// one); the owner is told one line that names the file and the reason, and it
// reads as no settings. A failed write leaves the previous file intact. Safe to
// use from any thread.
class Defaults {
  public:
    using Report = std::function<void(const std::string& line)>;

    explicit Defaults(std::filesystem::path file, Report report = {});

    // <configHome>/kestrow/defaults.json
    static Defaults standard(Report report = {});

    const std::filesystem::path& file() const { return file_; }

    std::optional<nlohmann::json> value(const std::string& key) const;
    bool boolValue(const std::string& key) const;  // false when absent or not a boolean

    // Each returns false when the file could not be written.
    bool set(const std::string& key, nlohmann::json value);
    bool remove(const std::string& key);
    // Hands `change` the value under key (null when absent) and stores what it
    // makes of it, in one step against every other change in this process. Nothing
    // is written when the value stays as it was (an absent one: null).
    bool update(const std::string& key, const std::function<void(nlohmann::json& value)>& change);

  private:
    nlohmann::json read() const;
    void setAside(const std::string& reason) const;
    bool write(const nlohmann::json& settings) const;

    std::filesystem::path file_;
    Report report_;
};

}  // namespace kestrow
