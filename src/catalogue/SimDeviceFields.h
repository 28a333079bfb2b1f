#pragma once

#include <optional>
#include <string>

namespace kestrow {

namespace catalogue {

// One simulator as the listing reports it: field for field the wire protocol's
// simulator record, which the catalogue uses through ListedDevice below once it
// links the protocol's records. isBusy and problem belong to the hub; the
// listing leaves them false and absent.
struct SimDeviceFields {
    std::string id;  // the simulator's UDID
    std::string name;
    std::string os;     // platform word, a space, version: "iOS 18.2"
    std::string model;  // the last piece of the device type identifier: "iPhone-16-Pro"
    std::string state;  // the simulator tool's word: "Booted", "Shutdown"
    bool isBusy = false;
    std::optional<std::string> problem = {};

    // The text of os up to its first space, or all of it when it has none.
    std::string platform() const { return os.substr(0, os.find(' ')); }

    bool operator==(const SimDeviceFields&) const = default;
};

}  // namespace catalogue

// The record simulators() produces and the compatibility test reads.
using ListedDevice = catalogue::SimDeviceFields;

}  // namespace kestrow
