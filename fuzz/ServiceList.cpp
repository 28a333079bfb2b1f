// The simulator's service list (launchctl list), as the simulator tool prints
// it: the app's process id, when there is one, is a process id and stands in
// the first column of a line naming the app.

#include <cstdint>
#include <string>
#include <string_view>

#include "Require.h"
#include "catalogue/DebuggerDetection.h"

using namespace kestrow;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The bundle identifier, then a NUL, then the list; without a NUL, all list.
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view bundleID = "com.example.app";
    if (auto nul = input.find('\0'); nul != std::string_view::npos) {
        bundleID = input.substr(0, nul);
        input.remove_prefix(nul + 1);
    }
    auto pid = appProcessId(input, bundleID);
    if (!pid) return 0;
    require(*pid > 0, "a process id above 0");
    const std::string label = "UIKitApplication:" + std::string(bundleID) + "[";
    const std::string column = std::to_string(*pid) + "\t";
    require(
        input.find(label) != std::string_view::npos && input.find(column) != std::string_view::npos,
        "the id stands on the list with the app's label");
    return 0;
}
