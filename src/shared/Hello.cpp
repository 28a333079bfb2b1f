#include "shared/Hello.h"

namespace kestrow {

JsonWriter Hello::toJSON() const {
    JsonWriter object = JsonWriter::object();
    object["name"] = name;
    object["model"] = model;
    object["display"] = display;
    object["width"] = width;
    object["height"] = height;
    JsonWriter list = JsonWriter::array();
    for (double inch : inches) list.push_back(jsonfield::canonicalReal(inch));
    object["inches"] = std::move(list);
    return object;
}

bool Hello::hasPlausibleSize() const {
    const auto side = [](std::int64_t pixels) { return pixels > 0 && pixels <= largestSide; };
    return side(width) && side(height);
}

Hello Hello::fromJSON(const JsonValue& object) {
    return Hello{
        .name = jsonfield::text(object, "name"),
        .model = jsonfield::text(object, "model"),
        .display = jsonfield::uint32(object, "display"),
        .width = jsonfield::integer(object, "width"),
        .height = jsonfield::integer(object, "height"),
        .inches = jsonfield::reals(object, "inches"),
    };
}

}  // namespace kestrow
