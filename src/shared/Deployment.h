#pragma once

#include <string>
#include <vector>

#include "shared/Build.h"
#include "shared/JsonCodec.h"

namespace kestrow {

// A headset's request to install a build (a deploy message).
struct Deployment {
    Build build;
    std::vector<std::string> targets;  // ids of the simulators to install it on

    bool operator==(const Deployment&) const = default;

    JsonWriter toJSON() const;
    static Deployment fromJSON(const JsonValue& object);  // throws Undecodable
};

}  // namespace kestrow
