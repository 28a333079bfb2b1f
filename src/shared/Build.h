#pragma once

#include <optional>
#include <string>

#include "shared/Hash.h"
#include "shared/JsonCodec.h"

namespace kestrow {

// An app build the hub can deploy.
struct Build {
    std::string bundleID;
    std::string name;
    std::string source;  // the id of the simulator the build was taken from

    bool operator==(const Build&) const = default;

    JsonWriter toJSON() const;
    static Build fromJSON(const JsonValue& object);  // throws Undecodable
};

}  // namespace kestrow

template <>
struct std::hash<kestrow::Build> {
    std::size_t operator()(const kestrow::Build& build) const {
        return kestrow::hashFields(build.bundleID, build.name, build.source);
    }
};
