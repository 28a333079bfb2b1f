#pragma once

#include <optional>
#include <string>

namespace kestrow::bench {

// A device of the kit's standard set, by name, booted through the kit's simctl,
// with the given app in front when one is named; shut down when the object goes.
class BootedDevice {
  public:
    BootedDevice(const std::string& name, const std::optional<std::string>& app);
    ~BootedDevice();
    BootedDevice(const BootedDevice&) = delete;
    BootedDevice& operator=(const BootedDevice&) = delete;

    const std::string& udid() const { return udid_; }

  private:
    std::string udid_;
};

}  // namespace kestrow::bench
