#include "simkit/devices/DeviceRecord.h"

#include <sys/random.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <set>
#include <stdexcept>

namespace kestrow::simkit {

namespace {

const std::pair<DeviceKind, const char*> kKinds[] = {{DeviceKind::phone, "phone"},
                                                     {DeviceKind::pad, "pad"},
                                                     {DeviceKind::watch, "watch"},
                                                     {DeviceKind::foldable, "foldable"}};

[[noreturn]] void damaged(const std::string& what) {
    throw std::runtime_error("The device description " + what + ".");
}

const nlohmann::json& field(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) damaged(std::string("has no \"") + key + "\"");
    return *found;
}

std::string text(const nlohmann::json& object, const char* key) {
    const auto& value = field(object, key);
    if (!value.is_string() || value.get<std::string>().empty())
        damaged(std::string("has no text in \"") + key + "\"");
    return value.get<std::string>();
}

double number(const nlohmann::json& object, const char* key, double low, double high) {
    const auto& value = field(object, key);
    if (!value.is_number() || !(value.get<double>() >= low && value.get<double>() <= high)) {
        damaged(std::string("has an impossible \"") + key + "\"");
    }
    return value.get<double>();
}

}  // namespace

const char* kindName(DeviceKind kind) {
    for (auto [value, name] : kKinds) {
        if (value == kind) return name;
    }
    return "phone";
}

nlohmann::json DeviceRecord::toJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& display : displays) {
        list.push_back({{"displayId", display.displayId},
                        {"name", display.name},
                        {"width", display.width},
                        {"height", display.height},
                        {"pixelsPerInch", display.pixelsPerInch}});
    }
    return {{"udid", udid},           {"name", name},
            {"runtime", runtime},     {"deviceType", deviceType},
            {"kind", kindName(kind)}, {"state", state},
            {"displays", list}};
}

DeviceRecord DeviceRecord::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) damaged("is not a JSON object");
    DeviceRecord record;
    record.udid = text(json, "udid");
    if (!isCanonicalUdid(record.udid)) damaged("has a malformed \"udid\"");
    record.name = text(json, "name");
    record.runtime = text(json, "runtime");
    record.deviceType = text(json, "deviceType");
    std::string kind = text(json, "kind");
    bool known = false;
    for (auto [value, name] : kKinds) {
        if (kind == name) record.kind = value, known = true;
    }
    if (!known) damaged("names an unknown \"kind\"");
    if (auto state = json.find("state"); state != json.end() && state->is_string())
        record.state = *state;
    const auto& displays = field(json, "displays");
    if (!displays.is_array() || displays.empty() || displays.size() > 4)
        damaged("needs one to four \"displays\"");
    std::set<std::uint32_t> ids;
    for (const auto& item : displays) {
        if (!item.is_object()) damaged("has a display that is not an object");
        DisplaySpec display;
        display.displayId = static_cast<std::uint32_t>(number(item, "displayId", 1, 255));
        display.name = item.contains("name") && item["name"].is_string()
                           ? item["name"].get<std::string>()
                           : "Display";
        display.width = static_cast<int>(number(item, "width", 64, 8192));
        display.height = static_cast<int>(number(item, "height", 64, 8192));
        display.pixelsPerInch = number(item, "pixelsPerInch", 50, 2000);
        if (!ids.insert(display.displayId).second) damaged("lists a display twice");
        record.displays.push_back(display);
    }
    if (record.kind == DeviceKind::foldable && record.displays.size() != 2)
        damaged("of a foldable needs two displays");
    return record;
}

bool isCanonicalUdid(const std::string& text) {
    auto canonical = canonicalUdid(text);
    return canonical && *canonical == text;
}

std::optional<std::string> canonicalUdid(const std::string& text) {
    if (text.size() != 36) return std::nullopt;
    std::string result = text;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return std::nullopt;
        result[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    }
    return result;
}

std::string newUdid() {
    unsigned char bytes[16];
    if (::getrandom(bytes, sizeof(bytes), 0) != sizeof(bytes))
        throw std::runtime_error("No random numbers for a device identifier.");
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static const char* digits = "0123456789ABCDEF";
    std::string udid;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) udid += '-';
        udid += digits[bytes[i] >> 4];
        udid += digits[bytes[i] & 0x0F];
    }
    return udid;
}

}  // namespace kestrow::simkit
