#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrow::simkit {

enum class DeviceKind { phone, pad, watch, foldable };

// One screen of a device as its description gives it.
struct DisplaySpec {
    std::uint32_t displayId = 1;
    std::string name;
    int width = 0;
    int height = 0;
    double pixelsPerInch = 0;

    double widthInches() const { return width / pixelsPerInch; }
    double heightInches() const { return height / pixelsPerInch; }
};

// A device's description, stored as device.json in its folder.
struct DeviceRecord {
    std::string udid;
    std::string name;
    std::string runtime;     // com.apple.CoreSimulator.SimRuntime.iOS-18-2
    std::string deviceType;  // com.apple.CoreSimulator.SimDeviceType.iPhone-16-Pro
    DeviceKind kind = DeviceKind::phone;
    std::string state = "Shutdown";  // as the runtime last wrote it; see DeviceFolder::state
    std::vector<DisplaySpec> displays;

    nlohmann::json toJson() const;
    // Throws std::runtime_error with a sentence naming what is wrong.
    static DeviceRecord fromJson(const nlohmann::json& json);
};

// The hinge angle from which a foldable shows its inner (second) display.
constexpr double kUnfoldedFromDegrees = 90.0;

const char* kindName(DeviceKind kind);

// A UUID in the canonical upper-case form (8-4-4-4-12 hex digits).
bool isCanonicalUdid(const std::string& text);
// The canonical form of a UUID written in any case, or nothing.
std::optional<std::string> canonicalUdid(const std::string& text);
// A new random (version 4) UUID in canonical form.
std::string newUdid();

}  // namespace kestrow::simkit
