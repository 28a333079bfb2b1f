#include "shared/Deployment.h"

namespace kestrow {

JsonWriter Deployment::toJSON() const {
    JsonWriter object = JsonWriter::object();
    object["build"] = build.toJSON();
    object["targets"] = targets;
    return object;
}

Deployment Deployment::fromJSON(const JsonValue& object) {
    return Deployment{
        .build = Build::fromJSON(jsonfield::required(object, "build")),
        .targets = jsonfield::texts(object, "targets"),
    };
}

}  // namespace kestrow
