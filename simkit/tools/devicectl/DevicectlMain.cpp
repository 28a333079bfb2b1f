// devicectl: the kit's device control tool (displays and orientation of a device).

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "simkit/devices/DeviceSet.h"
#include "simkit/tools/RuntimeClient.h"
#include "simkit/tools/ToolFailure.h"

using namespace kestrow::simkit;
using nlohmann::json;

namespace {

constexpr const char* kUsage =
    "usage: devicectl <command> [options]\n"
    "Commands:\n"
    "\tdevice info displays --device <device> [--json-output <file>]\n"
    "\tdevice orientation set --device <device> "
    "<portrait|portraitUpsideDown|landscapeLeft|landscapeRight>\n"
    "Options:\n"
    "\t-d, --device <device>       the device: its UDID or its name\n"
    "\t-j, --json-output <file>    also write the result as JSON to the file\n"
    "\t-q, --quiet                 print nothing on success\n";

struct Options {
    std::vector<std::string> words;
    std::optional<std::string> device;
    std::optional<std::string> jsonOutput;
    bool quiet = false;
    std::vector<std::string> all;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        options.all.push_back(argument);
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw ToolFailure(64, "ERROR: " + argument + " needs a value.\n" + kUsage);
            options.all.push_back(argv[i + 1]);
            return argv[++i];
        };
        if (argument == "--device" || argument == "-d")
            options.device = value();
        else if (argument == "--json-output" || argument == "-j")
            options.jsonOutput = value();
        else if (argument == "--quiet" || argument == "-q")
            options.quiet = true;
        else if (argument == "--timeout")
            value();  // every command here answers at once
        else if (argument.starts_with("-"))
            throw ToolFailure(64, "ERROR: Unknown option " + argument + "\n" + kUsage);
        else
            options.words.push_back(argument);
    }
    return options;
}

class Command {
  public:
    Command(Options options, std::string type)
        : options_(std::move(options)), type_(std::move(type)) {}

    // Writes the JSON file, when asked for, and returns the exit status.
    int succeed(const json& result, const std::string& text) const {
        write({{"info", info("success")}, {"result", result}});
        if (!options_.quiet) std::fputs(text.c_str(), stdout);
        return 0;
    }

    [[noreturn]] void fail(const std::string& text) const {
        write({{"info", info("failed")},
               {"error",
                {{"domain", "com.apple.dt.CoreDeviceError"},
                 {"code", 1000},
                 {"userInfo", {{"NSLocalizedDescription", text}}}}}});
        throw ToolFailure(1, "ERROR: " + text);
    }

    DeviceSet::Entry device() const {
        if (!options_.device) fail("No device given: use --device <device>.");
        auto found = DeviceSet::standard().find(*options_.device);
        if (!found)
            fail(
                "The specified device was not found. (com.apple.dt.CoreDeviceError error 1000 "
                "(0x3E8))\n       --device: " +
                *options_.device);
        if (!found->record) fail("The device is unavailable: " + found->problem);
        return std::move(*found);
    }

  private:
    json info(const char* outcome) const {
        return {{"arguments", options_.all},
                {"commandType", type_},
                {"jsonVersion", 2},
                {"outcome", outcome},
                {"version", "kestrow-simkit"}};
    }

    void write(const json& document) const {
        if (!options_.jsonOutput) return;
        std::ofstream out(*options_.jsonOutput, std::ios::trunc);
        out << document.dump(2) << '\n';
        if (!out.flush())
            throw ToolFailure(1, "ERROR: Could not write " + *options_.jsonOutput + ".");
    }

    Options options_;
    std::string type_;
};

int displays(const Options& options) {
    Command command(options, "devicectl.device.info.displays");
    auto device = command.device();
    std::optional<std::uint32_t> active;
    if (device.folder.state() == "Booted") {
        try {
            auto status =
                json::parse(RuntimeClient(device.folder).run({"status"}).out, nullptr, false);
            if (status.is_object()) active = status.value("activeDisplay", 1u);
        } catch (const ToolFailure&) {
            // Shutting down as we ask: no display is active.
        }
    }
    json list = json::array();
    std::string text = "Displays of " + device.record->name + " (" + device.folder.udid() + "):\n";
    for (const auto& display : device.record->displays) {
        json item = {{"displayId", display.displayId},
                     {"name", display.name},
                     {"nativeSize", {display.width, display.height}},
                     {"physicalSize", {display.widthInches(), display.heightInches()}},
                     {"pixelsPerInch", display.pixelsPerInch},
                     {"type", {{"integrated", json::object()}}}};
        if (active) item["active"] = display.displayId == *active;
        list.push_back(item);
        char line[256];
        std::snprintf(line, sizeof(line), "  %u  %-16s %dx%d px  %.3fx%.3f in  %s\n",
                      display.displayId, display.name.c_str(), display.width, display.height,
                      display.widthInches(), display.heightInches(),
                      !active                        ? "off"
                      : display.displayId == *active ? "active"
                                                     : "inactive");
        text += line;
    }
    return command.succeed({{"displays", list}}, text);
}

int orientation(const Options& options) {
    Command command(options, "devicectl.device.orientation.set");
    if (options.words.size() != 4)
        throw ToolFailure(64, std::string("ERROR: Name one orientation.\n") + kUsage);
    auto device = command.device();
    const std::string& wanted = options.words[3];
    static const char* names[] = {"portrait", "portraitUpsideDown", "landscapeLeft",
                                  "landscapeRight"};
    if (std::find(std::begin(names), std::end(names), wanted) == std::end(names)) {
        throw ToolFailure(64, "ERROR: Unknown orientation " + wanted + "\n" + kUsage);
    }
    if (device.folder.state() != "Booted")
        command.fail("The device is not booted: " + device.record->name + " (" +
                     device.folder.udid() + ").");
    Result result;
    try {
        result = RuntimeClient(device.folder).run({"orientation", wanted});
    } catch (const ToolFailure& failure) {
        command.fail(failure.what());
    }
    if (result.status != 0) command.fail(result.err);
    return command.succeed({{"orientation", wanted}},
                           "Orientation of " + device.record->name + " set to " + wanted + ".\n");
}

}  // namespace

int main(int argc, char** argv) {
    return runTool("devicectl", [&] {
        Options options = parse(argc, argv);
        const auto& w = options.words;
        if (w.size() == 1 && (w[0] == "help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (w.size() == 3 && w[0] == "device" && w[1] == "info" && w[2] == "displays")
            return displays(options);
        if (w.size() >= 3 && w[0] == "device" && w[1] == "orientation" && w[2] == "set")
            return orientation(options);
        throw ToolFailure(64, kUsage);
    });
}
