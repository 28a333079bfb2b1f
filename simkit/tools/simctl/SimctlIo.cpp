#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>

#include "simkit/tools/DeviceLookup.h"
#include "simkit/tools/PngFile.h"
#include "simkit/tools/RuntimeClient.h"
#include "simkit/tools/ToolFailure.h"
#include "simkit/tools/simctl/Simctl.h"

namespace kestrow::simkit::simctl {

namespace {

constexpr const char* kUsage =
    "usage: simctl io <device> screenshot [--type=png] [--display=<id>|internal] <file.png>\n"
    "\tWrites the picture of a screen (the active one unless --display names another) as PNG.\n";

}  // namespace

int io(const DeviceSet& set, const Arguments& arguments) {
    if (arguments.size() < 3 || arguments[1] != "screenshot") usage(kUsage);
    std::optional<std::uint32_t> display;
    std::string file;
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--type=png" || argument == "--display=internal") continue;
        if (argument.starts_with("--display=")) {
            std::uint32_t id = 0;
            auto text = argument.substr(10);
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
            if (error != std::errc() || end != text.data() + text.size()) usage(kUsage);
            display = id;
        } else if (argument.starts_with("-") || !file.empty()) {
            usage(kUsage);
        } else {
            file = argument;
        }
    }
    if (file.empty()) usage(kUsage);
    auto device = requireDevice(set, arguments[0]);
    requireBooted(device, "take a screenshot");
    RuntimeClient runtime(device.folder, true);
    if (!display) {
        auto status = nlohmann::json::parse(runtime.run({"status"}).out, nullptr, false);
        display = status.is_object() ? status.value("activeDisplay", 1u) : 1u;
    }
    bool known = false;
    for (const auto& screen : runtime.welcome().screens)
        known = known || screen.displayId == *display;
    if (!known) throw ToolFailure(1, "The device has no display " + std::to_string(*display) + ".");
    std::string error = writePng(*runtime.picture(*display), file);
    if (!error.empty()) throw ToolFailure(1, error);
    std::printf("Wrote screenshot to: %s\n", file.c_str());
    return 0;
}

}  // namespace kestrow::simkit::simctl
