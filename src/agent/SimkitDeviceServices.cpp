#include "agent/SimkitDeviceServices.h"

namespace kestrow::agent {

namespace {

// The vendor events carry version 0 of their payload.
constexpr std::uint32_t kEventVersion = 0;

}  // namespace

std::uint64_t SimkitDeviceServices::addService(const nlohmann::json& properties) {
    return device_.registerService(properties.at("PrimaryUsagePage").get<std::uint32_t>(),
                                   properties.at("PrimaryUsage").get<std::uint32_t>(),
                                   properties.value("Built-In", false));
}

void SimkitDeviceServices::dispatchVendorEvent(std::uint64_t service, std::uint32_t page,
                                               std::uint32_t usage,
                                               const std::vector<std::uint8_t>& data) {
    device_.dispatchVendorEvent(static_cast<std::uint32_t>(service), page, usage, kEventVersion,
                                data);
}

void SimkitDeviceServices::dispatchKeyboardEvent(std::uint64_t service, std::uint32_t page,
                                                 std::uint32_t usage, bool down) {
    device_.dispatchKeyboardEvent(static_cast<std::uint32_t>(service), page, usage, down);
}

void SimkitDeviceServices::startAngleUpdates(std::function<void(double)> onSample) {
    device_.startAngleUpdates(std::move(onSample));
}

void SimkitDeviceServices::setNotificationState(const std::string& name, std::uint64_t state) {
    device_.setNotificationState(name, state);
}

void SimkitDeviceServices::postNotification(const std::string& name) {
    device_.postNotification(name);
}

}  // namespace kestrow::agent
