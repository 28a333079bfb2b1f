#pragma once

#include "agent/DeviceServices.h"
#include "simkit/services/DeviceServices.h"

namespace kestrow::agent {

// The device services of a stand-in simulator, reached through the address that
// `simctl spawn` gives the agent.
class SimkitDeviceServices : public DeviceServices {
  public:
    explicit SimkitDeviceServices(simkit::DeviceServices& device) : device_(device) {}

    std::uint64_t addService(const nlohmann::json& properties) override;
    void dispatchVendorEvent(std::uint64_t service, std::uint32_t page, std::uint32_t usage,
                             const std::vector<std::uint8_t>& data) override;
    void dispatchKeyboardEvent(std::uint64_t service, std::uint32_t page, std::uint32_t usage,
                               bool down) override;
    void startAngleUpdates(std::function<void(double degrees)> onSample) override;
    void setNotificationState(const std::string& name, std::uint64_t state) override;
    void postNotification(const std::string& name) override;

  private:
    simkit::DeviceServices& device_;
};

}  // namespace kestrow::agent
