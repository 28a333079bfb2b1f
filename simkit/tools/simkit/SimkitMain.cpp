// simkit: the kit's stand-in for building and running an app from the IDE.
//   simkit build-and-run --device NAME|UDID --bundle-id ID --name NAME
//                        [--family iphone|ipad|watch ...] [--minimum-os VERSION]
//                        [--wait-for-debugger]
// writes the app bundle into the kit's DerivedData folder, installs it into the
// booted device and launches it there; with --wait-for-debugger the app's process
// is then held stopped by the kit's tracer until the tracer is ended.

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "simkit/devices/DeviceSet.h"
#include "simkit/tools/AppInstall.h"
#include "simkit/tools/DeviceLookup.h"
#include "simkit/tools/KitLocation.h"
#include "simkit/tools/RuntimeClient.h"
#include "simkit/tools/ToolFailure.h"
#include "simkit/tools/simkit/AppBuild.h"
#include "simkit/tools/simkit/BuildOptions.h"
#include "simkit/tools/simkit/Tracer.h"

using namespace kestrow::simkit;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDescription =
    "Builds an app as the IDE's run does: writes its bundle (Info.plist and executable) into\n"
    "the kit's DerivedData folder, installs it into the booted device and launches it there.\n"
    "\t--family              the device families it is for (iphone and ipad when none is given)\n"
    "\t--minimum-os          the lowest iOS it runs on (none when not given)\n"
    "\t--wait-for-debugger   leave the app's process stopped under the kit's tracer, as a\n"
    "\t                      debugger holds it, until the tracer is ended (kill <tracer pid>)\n";

int buildAndRun(const std::vector<std::string>& arguments) {
    const BuildOptions options = BuildOptions::parse(arguments);
    const DeviceSet set = DeviceSet::standard();
    const auto device = requireDevice(set, options.device);
    requireBooted(device, "run " + options.bundleId);
    const fs::path products = set.devicesFolder().parent_path() / "DerivedData" / options.bundleId /
                              "Build" / "Products" / "Debug-iphonesimulator";
    const fs::path app = writeApp(options, products, appProgram());
    std::printf("Built %s (%s): %s\n", options.name.c_str(), options.bundleId.c_str(), app.c_str());
    installApp(device, app);
    std::printf("Installed in %s (%s)\n", device.record->name.c_str(),
                device.folder.udid().c_str());

    const Result launched = RuntimeClient(device.folder)
                                .run({"launch", "--terminate-running-process", options.bundleId});
    if (launched.status != 0) throw ToolFailure(launched.status, launched.err);
    pid_t pid = 0;
    const std::string& out = launched.out;
    const auto at = out.rfind(": ");
    if (at == std::string::npos ||
        std::from_chars(out.data() + at + 2, out.data() + out.size(), pid).ec != std::errc()) {
        throw ToolFailure(1, "The device's launch answer has no process id: " + out);
    }
    std::printf("Launched %s: %d\n", options.bundleId.c_str(), static_cast<int>(pid));
    if (options.waitForDebugger) {
        std::fflush(stdout);
        const pid_t tracer = startTracer(tracerProgram(), pid);
        std::printf(
            "Waiting for the debugger: tracer %d holds process %d stopped (kill %d lets it run)\n",
            static_cast<int>(tracer), static_cast<int>(pid), static_cast<int>(tracer));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return runTool("simkit", [&] {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "help" || command == "--help" || command == "-h") {
            std::fputs((std::string(BuildOptions::usage()) + kDescription).c_str(), stdout);
            return 0;
        }
        if (command != "build-and-run") {
            throw ToolFailure(64, (command.empty() ? std::string()
                                                   : "Unrecognized subcommand: " + command + "\n") +
                                      BuildOptions::usage());
        }
        return buildAndRun({argv + 2, argv + argc});
    });
}
