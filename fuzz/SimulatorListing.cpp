// The simulator tool's JSON listing. Whatever it holds, the simulators come out
// of iOS and watchOS runtimes only and in the listing's order, which must be a
// consistent order for the sort that makes it.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "Require.h"
#include "catalogue/Simulators.h"

using namespace kestrow;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto devices =
        simulatorsFromListing(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!devices) return 0;
    for (const SimDevice& device : *devices) {
        require(device.os.starts_with("iOS ") || device.os.starts_with("watchOS "),
                "only iOS and watchOS");
        require(!listedBefore(device, device), "no simulator goes before itself");
    }
    // Every pair, not only neighbours: a sort with an inconsistent order can
    // leave neighbours right and others wrong.
    const std::size_t checked = std::min<std::size_t>(devices->size(), 64);
    for (std::size_t i = 0; i < checked; ++i) {
        for (std::size_t j = i + 1; j < checked; ++j) {
            require(!listedBefore((*devices)[j], (*devices)[i]), "the listing's order");
        }
    }
    return 0;
}
