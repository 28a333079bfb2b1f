#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrow::agent {

// What the agent needs of the simulated device it runs in: virtual HID services,
// the hinge angle samples and the notification state. The device provides them;
// the agent only calls.
class DeviceServices {
  public:
    virtual ~DeviceServices() = default;

    // Registers a virtual HID service described by its property dictionary.
    // Returns the service's identifier, or 0 when the device refused it.
    virtual std::uint64_t addService(const nlohmann::json& properties) = 0;

    virtual void dispatchVendorEvent(std::uint64_t service, std::uint32_t page, std::uint32_t usage,
                                     const std::vector<std::uint8_t>& data) = 0;
    virtual void dispatchKeyboardEvent(std::uint64_t service, std::uint32_t page,
                                       std::uint32_t usage, bool down) = 0;

    // Delivers every valid hinge sample, in degrees, on a thread of the device's.
    // A device without a hinge sensor never calls.
    virtual void startAngleUpdates(std::function<void(double degrees)> onSample) = 0;

    virtual void setNotificationState(const std::string& name, std::uint64_t state) = 0;
    virtual void postNotification(const std::string& name) = 0;
};

// The property dictionary of a virtual service with the given primary usage.
nlohmann::json serviceProperties(std::uint32_t page, std::uint32_t usage, bool builtIn);

}  // namespace kestrow::agent
