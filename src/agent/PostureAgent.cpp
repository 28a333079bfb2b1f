#include "agent/PostureAgent.h"

#include <thread>

#include "agent/AgentCommand.h"
#include "agent/ControlRecord.h"
#include "agent/GravityState.h"

namespace kestrow::agent {

namespace {

constexpr std::uint32_t kVendorPage = 0xFF61;
constexpr std::uint32_t kVendorUsage = 0x5B;
constexpr std::uint32_t kTelephonyPage = 0x0B;
constexpr std::uint32_t kTelephonyUsage = 0x01;
// fgets keeps one byte for the terminator: longer lines arrive as several.
constexpr int kLineBuffer = 128;

struct Services {
    DeviceServices& device;
    std::uint64_t vendor;
    std::uint64_t buttons;

    void operator()(const SetHinge& hinge) const {
        device.dispatchVendorEvent(vendor, kVendorPage, kVendorUsage,
                                   controlRecord(kHingeControl, hinge.degrees));
    }
    void operator()(const Turn& turn) const {
        device.dispatchVendorEvent(
            vendor, kVendorPage, kVendorUsage,
            controlRecord(kOrientationControl, std::string_view(turn.orientation)));
    }
    void operator()(const SetGravity& gravity) const {
        device.setNotificationState(kGravityNotification,
                                    gravityState(gravity.x, gravity.y, gravity.z));
        device.postNotification(kGravityNotification);
    }
    void operator()(const Key& key) const {
        device.dispatchKeyboardEvent(buttons, key.page, key.usage, key.down);
    }
};

}  // namespace

nlohmann::json serviceProperties(std::uint32_t page, std::uint32_t usage, bool builtIn) {
    nlohmann::json properties = {
        {"PrimaryUsagePage", page},
        {"PrimaryUsage", usage},
        {"DeviceUsagePairs",
         nlohmann::json::array({{{"DeviceUsagePage", page}, {"DeviceUsage", usage}}})},
        {"Transport", "CoreDevice"},
        {"Product", "Kestrow"},
        {"VendorID", 0},
        {"ProductID", 0},
        {"VersionNumber", 0},
        {"ReportInterval", 8000},
    };
    if (builtIn) properties["Built-In"] = true;
    return properties;
}

int runPostureAgent(DeviceServices& device, std::FILE* input, std::FILE* output, std::FILE* errors,
                    PostureAgentSettings settings) {
    std::setvbuf(output, nullptr, _IOLBF, 0);
    Services services{device,
                      device.addService(serviceProperties(kVendorPage, kVendorUsage, false)),
                      device.addService(serviceProperties(kTelephonyPage, kTelephonyUsage, true))};
    if (services.vendor == 0 || services.buttons == 0) {
        std::fprintf(errors, "%s\n", kStartFailure);
        return 1;
    }
    device.startAngleUpdates(
        [output](double degrees) { std::fprintf(output, "hinge %.1f\n", degrees); });
    std::this_thread::sleep_for(settings.settle);

    char line[kLineBuffer];
    while (std::fgets(line, sizeof line, input)) {
        if (auto command = parseCommand(line)) std::visit(services, *command);
    }
    std::this_thread::sleep_for(settings.settle);
    return 0;
}

}  // namespace kestrow::agent
