#include "BootedDevice.h"

#include <exception>

#include "Programs.h"
#include "simkit/devices/DeviceSet.h"

namespace kestrow::bench {

BootedDevice::BootedDevice(const std::string& name, const std::optional<std::string>& app) {
    udid_ = simkit::DeviceSet::standard().find(name)->folder.udid();
    runKitTool({"simctl", "boot", udid_});
    if (app) runKitTool({"simctl", "launch", udid_, *app});
}

BootedDevice::~BootedDevice() {
    try {
        runKitTool({"simctl", "shutdown", udid_});
    } catch (const std::exception&) {
    }
}

}  // namespace kestrow::bench
