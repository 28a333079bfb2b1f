#pragma once

#include <optional>
#include <string>

#include "shared/Hash.h"
#include "shared/JsonCodec.h"

namespace kestrow {

// One simulator as the hub lists it. The id is its identity on the wire, but
// equality and hashing cover every field, so a changed state is a changed device.
struct SimDevice {
    std::string id;
    std::string name;
    std::string os;     // platform word, space, version: "iOS 18.2"
    std::string model;  // last piece of the device type identifier: "iPhone-16-Pro"
    std::string state;  // as the simulator tool reports it; "Booted" when running
    bool isBusy = false;
    std::optional<std::string> problem;

    // os up to its first space, or all of os when it has none ("watchOS").
    std::string platform() const;

    bool operator==(const SimDevice&) const = default;

    JsonWriter toJSON() const;
    static SimDevice fromJSON(const JsonValue& object);  // throws Undecodable
};

}  // namespace kestrow

template <>
struct std::hash<kestrow::SimDevice> {
    std::size_t operator()(const kestrow::SimDevice& device) const {
        return kestrow::hashFields(device.id, device.name, device.os, device.model, device.state,
                                   device.isBusy, device.problem);
    }
};
