#include "ScratchHome.h"

#include <cstdlib>
#include <stdexcept>

namespace kestrow::bench {

namespace {

namespace fs = std::filesystem;

constexpr std::pair<const char*, const char*> places[] = {
    {"HOME", "home"},          {"XDG_CONFIG_HOME", "config"},    {"XDG_STATE_HOME", "state"},
    {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"},      {"XDG_RUNTIME_DIR", "run"},
    {"TMPDIR", "tmp"},         {"KESTROW_SIMKIT_HOME", "simkit"}};

// Set to "local" here; the others would point the run at the user's own tools and code.
constexpr const char* productVariables[] = {"KESTROW_ANNOUNCER", "KESTROW_HUB",  "KESTROW_NAME",
                                            "KESTROW_XCRUN",     "KESTROW_CODE", "DEVELOPER_DIR"};

}  // namespace

ScratchHome::ScratchHome(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    root_ = pattern;
    auto keep = [this](const char* variable) {
        if (const char* value = std::getenv(variable)) saved_.emplace_back(variable, value);
        unsetenv(variable);
    };
    for (auto [variable, name] : places) {
        keep(variable);
        fs::create_directories(root_ / name);
        setenv(variable, (root_ / name).c_str(), 1);
    }
    fs::permissions(root_ / "run", fs::perms::owner_all);
    for (const char* variable : productVariables) keep(variable);
    setenv("KESTROW_ANNOUNCER", "local", 1);
}

ScratchHome::~ScratchHome() {
    for (auto [variable, name] : places) unsetenv(variable);
    for (const char* variable : productVariables) unsetenv(variable);
    for (const auto& [variable, value] : saved_) setenv(variable.c_str(), value.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

}  // namespace kestrow::bench
