#include "platform/Places.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "shared/Error.h"

namespace fs = std::filesystem;

namespace kestrow::places {

namespace {

// An environment variable that names an absolute path, or nothing.
std::optional<fs::path> absoluteFromEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

fs::path xdg(const char* name, const fs::path& fallbackUnderHome) {
    return absoluteFromEnv(name).value_or(home() / fallbackUnderHome);
}

// Creates dir with mode 700 or checks that an existing one is ours, private and not
// a link: a shared /tmp lets another user create the name first.
void makePrivateDir(const fs::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        const int failure = errno;
        throw Error(
            "Places", failure,
            "Could not create the folder " + dir.string() + ": " + std::strerror(failure) + ".");
    }
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        throw Error("Places", EPERM,
                    "The folder " + dir.string() + " does not belong to this user.");
    }
    if ((info.st_mode & 0077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        const int failure = errno;
        throw Error("Places", failure,
                    "Could not make the folder " + dir.string() +
                        " private: " + std::strerror(failure) + ".");
    }
}

}  // namespace

fs::path home() {
    if (auto value = absoluteFromEnv("HOME")) return *value;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

fs::path configHome() {
    return xdg("XDG_CONFIG_HOME", ".config");
}
fs::path stateHome() {
    return xdg("XDG_STATE_HOME", ".local/state");
}
fs::path dataHome() {
    return xdg("XDG_DATA_HOME", ".local/share");
}
fs::path tempDir() {
    return absoluteFromEnv("TMPDIR").value_or("/tmp");
}

fs::path runtimeDir() {
    fs::path dir;
    if (auto base = absoluteFromEnv("XDG_RUNTIME_DIR")) {
        dir = *base / "kestrow";
    } else {
        dir = fs::path("/tmp") / ("kestrow-" + std::to_string(::getuid()));
    }
    makePrivateDir(dir);
    return dir;
}

fs::path executable() {
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

fs::path resourcesDir() {
    return executable().parent_path().parent_path() / "libexec" / "kestrow";
}

fs::path simkitHome() {
    return absoluteFromEnv("KESTROW_SIMKIT_HOME").value_or(dataHome() / "kestrow-simkit");
}

}  // namespace kestrow::places
