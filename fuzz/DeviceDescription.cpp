// A simulator's description (device.json in its folder) as whatever the file
// holds. Reading it fails only with a sentence; what it reads as is a device the
// runtime can show (one to four displays of possible sizes, two for a foldable),
// and written back it reads as the same description.

#include <cstdint>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "Require.h"
#include "ScratchFolder.h"
#include "simkit/devices/DeviceFolder.h"

using namespace kestrow;
using namespace kestrow::simkit;
using fuzz::require;

namespace {

constexpr const char* udid = "0A1B2C3D-0000-4000-8000-000000000001";

void checkDevice(const DeviceRecord& record) {
    require(record.udid == udid, "the folder's own device");
    require(!record.name.empty() && !record.runtime.empty() && !record.deviceType.empty(),
            "names given");
    require(!record.displays.empty() && record.displays.size() <= 4, "one to four displays");
    require(record.kind != DeviceKind::foldable || record.displays.size() == 2,
            "a foldable has two displays");
    std::set<std::uint32_t> ids;
    for (const auto& display : record.displays) {
        require(display.width >= 64 && display.width <= 8192 && display.height >= 64 &&
                    display.height <= 8192,
                "a display of a possible size");
        require(display.pixelsPerInch >= 50 && display.pixelsPerInch <= 2000, "a possible density");
        require(ids.insert(display.displayId).second && display.displayId >= 1,
                "displays of their own ids");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const DeviceFolder folder(fuzz::scratchFolder() / udid);
    static const bool made = std::filesystem::create_directories(folder.path());
    (void)made;
    fuzz::writeInput(folder.description(), data, size);
    DeviceRecord record;
    try {
        record = folder.read();
    } catch (const std::runtime_error&) {
        return 0;
    }
    checkDevice(record);
    folder.write(record);
    const DeviceRecord again = folder.read();
    require(again.toJson() == record.toJson(), "a description written back reads the same");
    return 0;
}
