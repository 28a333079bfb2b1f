#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrow::simkit {

// What `simkit build-and-run` is asked to build, checked:
//   --device NAME|UDID      the booted device to run it in
//   --bundle-id ID          letters, digits, hyphens and periods, in dot-separated
//                           parts none of which is empty (so it is never a path)
//   --name NAME             the display name; no control characters
//   --family iphone|ipad|watch   repeatable; iphone and ipad when none is given
//   --minimum-os VERSION    digits in up to three dot-separated parts ("17.0")
//   --wait-for-debugger     leave the app stopped under the kit's tracer
struct BuildOptions {
    std::string device;
    std::string bundleId;
    std::string name;
    std::vector<int> families;  // UIDeviceFamily codes, ascending: 1 iPhone, 2 iPad, 4 watch
    std::optional<std::string> minimumOS;
    bool waitForDebugger = false;

    // The product's name (the bundle's folder and executable): the identifier's last part.
    std::string product() const;

    // The command's usage lines.
    static const char* usage();

    // arguments after "build-and-run". Throws ToolFailure (status 64) saying what
    // is wrong, with the usage.
    static BuildOptions parse(const std::vector<std::string>& arguments);
};

}  // namespace kestrow::simkit
