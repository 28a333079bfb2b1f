#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/SimDevice.h"

namespace kestrow {

// An app bundle installed in a simulator, as its Info.plist describes it.
struct InstalledApp {
    std::string bundleID;
    std::string name;                            // display name, else bundle name, else bundleID
    std::filesystem::path url;                   // the ".app" bundle folder
    std::chrono::system_clock::time_point date;  // last change of the folder holding the bundle
    std::string minimumOS;                       // "0" when the bundle names none
    std::vector<int> families;                   // device families: 1 iPhone, 2 iPad

    // The app in the bundle at url; absent when the bundle does not qualify: no
    // readable Info.plist dictionary, no identifier or a UI-test runner's, no
    // executable inside the bundle, or a folder that cannot be looked at.
    static std::optional<InstalledApp> read(const std::filesystem::path& url);

    // Why the app cannot run on the simulator, as one sentence for the user;
    // absent when it can.
    std::optional<std::string> reasonNot(const SimDevice& device) const;

    bool operator==(const InstalledApp&) const = default;
};

// The folder whose install containers hold the simulator's app bundles.
std::filesystem::path appContainersFolder(std::string_view udid);

// Every qualifying app installed in the simulator, in the order the file system
// lists them; empty when there is none or the folders cannot be read.
std::vector<InstalledApp> installedApps(std::string_view udid);

}  // namespace kestrow
