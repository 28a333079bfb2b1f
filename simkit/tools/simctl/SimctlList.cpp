#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <set>

#include "simkit/tools/simctl/Simctl.h"

namespace kestrow::simkit::simctl {

namespace {

constexpr const char* kUnavailableRuntime = "com.apple.CoreSimulator.SimRuntime.unavailable";

// "com.apple.CoreSimulator.SimRuntime.iOS-18-2" -> "iOS 18.2".
std::string runtimeName(const std::string& identifier) {
    std::string tail = identifier.substr(identifier.rfind('.') + 1);
    auto dash = tail.find('-');
    if (dash == std::string::npos) return tail;
    std::string version = tail.substr(dash + 1);
    for (char& c : version) c = c == '-' ? '.' : c;
    return tail.substr(0, dash) + " " + version;
}

std::string lastPiece(const std::string& identifier) {
    return identifier.substr(identifier.rfind('.') + 1);
}

nlohmann::json deviceJson(const DeviceSet::Entry& entry) {
    nlohmann::json json = {{"udid", entry.folder.udid()},
                           {"dataPath", (entry.folder.path() / "data").string()},
                           {"logPath", entry.folder.log().string()},
                           {"isAvailable", entry.record.has_value()}};
    if (entry.record) {
        json["name"] = entry.record->name;
        json["state"] = entry.folder.state();
        json["deviceTypeIdentifier"] = entry.record->deviceType;
    } else {
        json["name"] = "Unavailable device";
        json["state"] = "Shutdown";
        json["deviceTypeIdentifier"] = "";
        json["availabilityError"] = entry.problem;
    }
    return json;
}

}  // namespace

int list(const DeviceSet& set, const Arguments& arguments) {
    bool json = false;
    bool availableOnly = false;
    std::set<std::string> sections;
    for (const auto& argument : arguments) {
        if (argument == "-j" || argument == "--json")
            json = true;
        else if (argument == "available")
            availableOnly = true;
        else if (argument == "devices" || argument == "runtimes" || argument == "devicetypes")
            sections.insert(argument);
        else
            usage("usage: simctl list [devices|runtimes|devicetypes] [available] [-j|--json]\n");
    }
    if (sections.empty()) sections = {"devices", "runtimes", "devicetypes"};

    std::map<std::string, std::vector<DeviceSet::Entry>> byRuntime;
    std::map<std::string, std::string> deviceTypes;
    for (auto& entry : set.list()) {
        if (!entry.record && availableOnly) continue;
        std::string runtime = entry.record ? entry.record->runtime : kUnavailableRuntime;
        if (entry.record)
            deviceTypes[entry.record->deviceType] = lastPiece(entry.record->deviceType);
        byRuntime[runtime].push_back(std::move(entry));
    }

    nlohmann::json out = nlohmann::json::object();
    std::string text;
    if (sections.contains("devicetypes")) {
        out["devicetypes"] = nlohmann::json::array();
        text += "== Device Types ==\n";
        for (const auto& [identifier, name] : deviceTypes) {
            out["devicetypes"].push_back({{"identifier", identifier}, {"name", name}});
            text += name + " (" + identifier + ")\n";
        }
    }
    if (sections.contains("runtimes")) {
        out["runtimes"] = nlohmann::json::array();
        text += "== Runtimes ==\n";
        for (const auto& [identifier, devices] : byRuntime) {
            if (identifier == kUnavailableRuntime) continue;
            std::string name = runtimeName(identifier);
            out["runtimes"].push_back({{"identifier", identifier},
                                       {"name", name},
                                       {"version", name.substr(name.find(' ') + 1)},
                                       {"isAvailable", true}});
            text += name + " - " + identifier + "\n";
        }
    }
    if (sections.contains("devices")) {
        out["devices"] = nlohmann::json::object();
        text += "== Devices ==\n";
        for (const auto& [identifier, devices] : byRuntime) {
            auto& listed = out["devices"][identifier] = nlohmann::json::array();
            text += "-- " +
                    (identifier == kUnavailableRuntime ? std::string("Unavailable")
                                                       : runtimeName(identifier)) +
                    " --\n";
            for (const auto& entry : devices) {
                listed.push_back(deviceJson(entry));
                if (entry.record) {
                    text += "    " + entry.record->name + " (" + entry.folder.udid() + ") (" +
                            entry.folder.state() + ")\n";
                } else {
                    text +=
                        "    " + entry.folder.udid() + " (unavailable, " + entry.problem + ")\n";
                }
            }
        }
    }
    std::string result = json ? out.dump(2) + "\n" : text;
    std::fwrite(result.data(), 1, result.size(), stdout);
    return 0;
}

}  // namespace kestrow::simkit::simctl
