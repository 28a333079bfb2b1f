#include "shared/Build.h"

namespace kestrow {

JsonWriter Build::toJSON() const {
    JsonWriter object = JsonWriter::object();
    object["bundleID"] = bundleID;
    object["name"] = name;
    object["source"] = source;
    return object;
}

Build Build::fromJSON(const JsonValue& object) {
    return Build{
        .bundleID = jsonfield::text(object, "bundleID"),
        .name = jsonfield::text(object, "name"),
        .source = jsonfield::text(object, "source"),
    };
}

}  // namespace kestrow
