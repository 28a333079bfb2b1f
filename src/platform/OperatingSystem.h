#pragma once

#include <filesystem>
#include <string>

namespace kestrow {

// The operating system's name and version for people ("Debian GNU/Linux 12
// (bookworm)"): PRETTY_NAME of /etc/os-release, else of /usr/lib/os-release,
// else "Linux".
std::string operatingSystemName();
// The same from one os-release file; "Linux" when it has no PRETTY_NAME.
std::string operatingSystemName(const std::filesystem::path& osRelease);

}  // namespace kestrow
