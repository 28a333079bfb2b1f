#pragma once

#include <string>

#include "simkit/devices/DeviceSet.h"

namespace kestrow::simkit {

// The device a command names: its UDID in any case, or its name when no other
// device has it. Fails with "Invalid device: <key>" (status 148) when there is
// none, and with the device's problem when its description is damaged.
DeviceSet::Entry requireDevice(const DeviceSet& set, const std::string& key);

// Fails with "Unable to <action> in current state: <state>" (status 149) unless
// the device is booted.
void requireBooted(const DeviceSet::Entry& device, const std::string& action);

}  // namespace kestrow::simkit
