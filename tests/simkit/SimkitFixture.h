#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "simkit/devices/DeviceSet.h"

namespace kestrow::test {

struct ToolResult {
    int status = -1;  // exit status, 128 + signal, or -1 when it had to be killed
    std::string out;
    std::string err;
};

// Runs a program with this process's environment plus `environment` and waits for
// it (killing it after the limit). Standard input is empty.
ToolResult run(const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment = {},
               std::chrono::seconds limit = std::chrono::seconds(30));

// Whether a process has ended (a zombie waiting for its reaper counts as ended).
bool ended(pid_t pid);

// The kit's xcrun in this build, and a run of it.
std::string xcrunPath();
ToolResult xcrun(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {});

// A device of the test's fresh kit, by name.
simkit::DeviceSet::Entry device(const std::string& name);

// Boots a device of the test's kit and shuts it down again when it goes out of
// scope (killing its runtime if it does not end), so no test leaves one running.
class BootedDevice {
  public:
    explicit BootedDevice(const std::string& name);
    ~BootedDevice();
    BootedDevice(const BootedDevice&) = delete;
    BootedDevice& operator=(const BootedDevice&) = delete;

    const std::string& udid() const { return udid_; }
    const simkit::DeviceFolder& folder() const { return folder_; }

  private:
    std::string udid_;
    simkit::DeviceFolder folder_;
};

}  // namespace kestrow::test
