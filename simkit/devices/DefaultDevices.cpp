#include "simkit/devices/DeviceSet.h"

namespace kestrow::simkit {

namespace {

const char* kRuntimePrefix = "com.apple.CoreSimulator.SimRuntime.";
const char* kTypePrefix = "com.apple.CoreSimulator.SimDeviceType.";

DeviceRecord device(const char* name, const char* runtime, const char* type, DeviceKind kind,
                    std::vector<DisplaySpec> displays) {
    DeviceRecord record;
    record.udid = newUdid();
    record.name = name;
    record.runtime = std::string(kRuntimePrefix) + runtime;
    record.deviceType = std::string(kTypePrefix) + type;
    record.kind = kind;
    record.displays = std::move(displays);
    return record;
}

}  // namespace

std::vector<DeviceRecord> defaultDevices() {
    return {
        device("iPhone 16 Pro", "iOS-18-2", "iPhone-16-Pro", DeviceKind::phone,
               {{1, "Built-in Display", 1179, 2556, 460}}),
        // 2064 pixels across 8.6 inches.
        device("iPad Pro 13-inch (M4)", "iOS-18-2", "iPad-Pro-13-inch-M4-8GB", DeviceKind::pad,
               {{1, "Built-in Display", 2064, 2752, 2064 / 8.6}}),
        device("Apple Watch Series 10 (46mm)", "watchOS-11-2", "Apple-Watch-Series-10-46mm",
               DeviceKind::watch, {{1, "Built-in Display", 416, 496, 330}}),
        // Folded it shows the cover display; unfolded past 90 degrees, the inner one.
        device("iPhone Duo", "iOS-18-2", "iPhone-Duo", DeviceKind::foldable,
               {{1, "Cover Display", 1080, 2400, 420}, {2, "Inner Display", 2160, 1920, 380}}),
    };
}

}  // namespace kestrow::simkit
