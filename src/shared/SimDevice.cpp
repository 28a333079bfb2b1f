#include "shared/SimDevice.h"

namespace kestrow {

std::string SimDevice::platform() const {
    return os.substr(0, os.find(' '));
}

JsonWriter SimDevice::toJSON() const {
    JsonWriter object = JsonWriter::object();
    object["id"] = id;
    object["name"] = name;
    object["os"] = os;
    object["model"] = model;
    object["state"] = state;
    object["isBusy"] = isBusy;
    if (problem) object["problem"] = *problem;
    return object;
}

SimDevice SimDevice::fromJSON(const JsonValue& object) {
    return SimDevice{
        .id = jsonfield::text(object, "id"),
        .name = jsonfield::text(object, "name"),
        .os = jsonfield::text(object, "os"),
        .model = jsonfield::text(object, "model"),
        .state = jsonfield::text(object, "state"),
        .isBusy = jsonfield::flag(object, "isBusy"),
        .problem = jsonfield::optionalText(object, "problem"),
    };
}

}  // namespace kestrow
