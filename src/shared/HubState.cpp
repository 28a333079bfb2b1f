#include "shared/HubState.h"

namespace kestrow {

JsonWriter HubState::toJSON() const {
    JsonWriter object = JsonWriter::object();
    JsonWriter list = JsonWriter::array();
    for (const SimDevice& device : devices) list.push_back(device.toJSON());
    object["devices"] = std::move(list);
    if (build) object["build"] = build->toJSON();
    return object;
}

HubState HubState::fromJSON(const JsonValue& object) {
    return HubState{
        .devices = jsonfield::records<SimDevice>(object, "devices"),
        .build = jsonfield::optionalRecord<Build>(object, "build"),
    };
}

}  // namespace kestrow
