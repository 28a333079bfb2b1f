#pragma once

#include <optional>
#include <vector>

#include "shared/Build.h"
#include "shared/JsonCodec.h"
#include "shared/SimDevice.h"

namespace kestrow {

// The hub's publication to headsets (a devices message).
struct HubState {
    std::vector<SimDevice> devices;  // in the hub's order
    std::optional<Build> build;      // the build offered for deployment, if any

    bool operator==(const HubState&) const = default;

    JsonWriter toJSON() const;
    static HubState fromJSON(const JsonValue& object);  // throws Undecodable
};

}  // namespace kestrow
