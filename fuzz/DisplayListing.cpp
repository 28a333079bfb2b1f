// The device control tool's display listing: an answer either fails with a
// reason and no displays, or gives only integrated screens with two-number sizes.

#include <cstdint>

#include "Require.h"
#include "streaming/Display.h"

using namespace kestrow;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DisplayListing listing = decodeDisplays(ByteView(data, size));
    require(!listing.error || listing.displays.empty(), "no displays from a failed listing");
    for (const Display& display : listing.displays) {
        require(display.type.contains("integrated"), "only integrated screens");
        require(display.nativeSize.size() == 2 && display.physicalSize.size() == 2,
                "two-number sizes");
    }
    return 0;
}
