// posture-agent: runs inside a foldable simulated device, started by the streaming
// host through `simctl spawn`, and talks to it in lines on standard input and output.

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "agent/PostureAgent.h"
#include "agent/SimkitDeviceServices.h"

int main() {
    using namespace kestrow;
    std::unique_ptr<simkit::DeviceServices> device;
    try {
        device = simkit::DeviceServices::fromEnvironment();
    } catch (const std::exception&) {
        // Not inside a device that offers the services: the failure below.
    }
    if (!device) {
        std::fprintf(stderr, "%s\n", agent::kStartFailure);
        return 1;
    }
    agent::SimkitDeviceServices services(*device);
    int status = agent::runPostureAgent(services, stdin, stdout, stderr);
    // Ends at once: the device connection's thread may still be delivering samples.
    std::fflush(stdout);
    std::_Exit(status);
}
