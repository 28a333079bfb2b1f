#include "simkit/tools/simkit/BuildOptions.h"

#include <algorithm>
#include <regex>

#include "simkit/tools/ToolFailure.h"

namespace kestrow::simkit {

namespace {

constexpr const char* kUsage =
    "usage: simkit build-and-run --device NAME|UDID --bundle-id ID --name NAME\n"
    "                            [--family iphone|ipad|watch ...] [--minimum-os VERSION] "
    "[--wait-for-debugger]\n";

[[noreturn]] void wrong(const std::string& text) {
    throw ToolFailure(64, "simkit: " + text + "\n" + BuildOptions::usage());
}

bool isBundleId(const std::string& text) {
    static const std::regex pattern("[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*");
    return std::regex_match(text, pattern);
}

bool hasControl(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

int familyCode(const std::string& name) {
    if (name == "iphone") return 1;
    if (name == "ipad") return 2;
    if (name == "watch") return 4;
    wrong("--family takes iphone, ipad or watch, not \"" + name + "\".");
}

}  // namespace

const char* BuildOptions::usage() {
    return kUsage;
}

std::string BuildOptions::product() const {
    return bundleId.substr(bundleId.rfind('.') + 1);
}

BuildOptions BuildOptions::parse(const std::vector<std::string>& arguments) {
    BuildOptions options;
    std::optional<std::string> device, bundleId, name;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--wait-for-debugger") {
            options.waitForDebugger = true;
            continue;
        }
        const bool known = argument == "--device" || argument == "--bundle-id" ||
                           argument == "--name" || argument == "--family" ||
                           argument == "--minimum-os";
        if (!known)
            wrong(argument.starts_with("-") ? argument + " is no option."
                                            : "Unexpected argument \"" + argument + "\".");
        if (i + 1 >= arguments.size()) wrong(argument + " needs a value.");
        const std::string& value = arguments[++i];
        auto once = [&](std::optional<std::string>& slot) {
            if (slot) wrong(argument + " is given twice.");
            slot = value;
        };
        if (argument == "--device")
            once(device);
        else if (argument == "--bundle-id")
            once(bundleId);
        else if (argument == "--name")
            once(name);
        else if (argument == "--minimum-os")
            once(options.minimumOS);
        else
            options.families.push_back(familyCode(value));
    }
    if (!device || device->empty())
        wrong("--device is needed: the name or UDID of a booted device.");
    if (!bundleId) wrong("--bundle-id is needed, such as com.example.Notes.");
    if (!isBundleId(*bundleId)) {
        wrong("The bundle ID \"" + *bundleId +
              "\" is not valid: use letters, digits, hyphens and periods between them, such as "
              "com.example.Notes.");
    }
    if (!name || name->empty()) wrong("--name is needed: the app's name on the home screen.");
    if (hasControl(*name)) wrong("The name must not contain control characters.");
    static const std::regex version("[0-9]+(\\.[0-9]+){0,2}");
    if (options.minimumOS && !std::regex_match(*options.minimumOS, version)) {
        wrong("--minimum-os takes a version such as 17.0, not \"" + *options.minimumOS + "\".");
    }
    if (options.families.empty()) options.families = {1, 2};
    std::sort(options.families.begin(), options.families.end());
    options.families.erase(std::unique(options.families.begin(), options.families.end()),
                           options.families.end());
    options.device = *device;
    options.bundleId = *bundleId;
    options.name = *name;
    return options;
}

}  // namespace kestrow::simkit
