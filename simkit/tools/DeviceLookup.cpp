#include "simkit/tools/DeviceLookup.h"

#include "simkit/tools/ToolFailure.h"

namespace kestrow::simkit {

DeviceSet::Entry requireDevice(const DeviceSet& set, const std::string& key) {
    auto device = set.find(key);
    if (!device) throw ToolFailure(148, "Invalid device: " + key);
    if (!device->record)
        simError(403,
                 "The device " + device->folder.udid() + " is unavailable. " + device->problem);
    return std::move(*device);
}

void requireBooted(const DeviceSet::Entry& device, const std::string& action) {
    std::string state = device.folder.state();
    if (state != "Booted") simError(405, "Unable to " + action + " in current state: " + state);
}

}  // namespace kestrow::simkit
