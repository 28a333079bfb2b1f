#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "simkit/devices/DeviceFolder.h"
#include "simkit/devices/DeviceRecord.h"

namespace kestrow::simkit {

// The kit's devices: one folder per device under <home>/Devices. A set that does
// not exist yet is created with the default devices on first use.
class DeviceSet {
  public:
    // home: $KESTROW_SIMKIT_HOME, else <XDG data home>/kestrow-simkit.
    explicit DeviceSet(std::filesystem::path home);
    static DeviceSet standard();

    std::filesystem::path devicesFolder() const { return home_ / "Devices"; }

    struct Entry {
        DeviceFolder folder;
        std::optional<DeviceRecord> record;  // absent: the device is unavailable
        std::string problem;                 // why it is unavailable
    };

    // Every device folder (named by a canonical UDID), ordered by name, then UDID;
    // unavailable devices last. Creates the default set when there is none yet.
    // Throws std::runtime_error when the set cannot be created or read.
    std::vector<Entry> list() const;

    // A device by UDID (in any case) or by name, when exactly one has that name.
    std::optional<Entry> find(const std::string& key) const;

  private:
    void ensureCreated() const;

    std::filesystem::path home_;
};

// The devices a fresh set holds: an iPhone, an iPad, a watch and the foldable
// "iPhone-Duo", each with a new UDID.
std::vector<DeviceRecord> defaultDevices();

}  // namespace kestrow::simkit
