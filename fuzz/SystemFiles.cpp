// /etc/machine-info and os-release as whatever they hold (one file read as
// both). The computer's name is well-formed UTF-8 of at most 63 bytes and never
// empty while the host has a name; the system's name is one line, taken from the
// file or "Linux".

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Require.h"
#include "ScratchFolder.h"
#include "platform/ComputerName.h"
#include "platform/OperatingSystem.h"
#include "shared/Utf8.h"

using namespace kestrow;
using fuzz::require;

namespace {

ComputerNameSources sources() {
    return {.machineInfo = fuzz::scratchFolder() / "machine-info",
            .callLimit = std::chrono::milliseconds(200)};
}

std::string nameWithoutFile;  // the name without a machine-info file

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No system bus answers: the name comes from the file, else the host name.
    const std::string bus = "unix:path=" + (fuzz::scratchFolder() / "no-bus").string();
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);
    nameWithoutFile = computerName(sources());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto file = sources().machineInfo;
    fuzz::writeInput(file, data, size);
    const std::string name = computerName(sources());
    require(isValidUTF8(name), "the computer's name is UTF-8");
    require(name.size() <= 63, "the computer's name fits a DNS-SD label");
    require(!name.empty() || nameWithoutFile.empty(), "a name while the host has one");

    const std::string system = operatingSystemName(file);
    require(!system.empty() && system.find('\n') == std::string::npos,
            "the system's name is one line");
    require(system == "Linux" || input.find(system) != std::string_view::npos,
            "the system's name is the file's");
    return 0;
}
