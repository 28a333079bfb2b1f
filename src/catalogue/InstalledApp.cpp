#include "catalogue/InstalledApp.h"

#include <sys/stat.h>

#include "catalogue/NumericText.h"
#include "catalogue/PropertyList.h"
#include "catalogue/Split.h"
#include "platform/Places.h"

namespace fs = std::filesystem;

namespace kestrow {

namespace {

// A name that stays one entry of the folder it is joined to: no separator, not a
// dot name, so a bundle's or a simulator's text cannot lead elsewhere.
bool isSingleName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::optional<std::chrono::system_clock::time_point> modificationDate(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
    auto sinceEpoch =
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch));
}

// The entries of a folder; those read before a failure when it vanishes meanwhile.
std::vector<fs::path> entries(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        found.push_back(it->path());
    }
    return found;
}

}  // namespace

std::optional<InstalledApp> InstalledApp::read(const fs::path& url) {
    auto info = PropertyList::readDictionary(url / "Info.plist");
    if (!info) return std::nullopt;
    auto bundleID = info->text("CFBundleIdentifier");
    if (!bundleID || bundleID->ends_with(".xctrunner")) return std::nullopt;
    auto executable = info->text("CFBundleExecutable");
    std::error_code error;
    if (!executable || !isSingleName(*executable) || !fs::exists(url / *executable, error))
        return std::nullopt;
    auto date = modificationDate(url.parent_path());
    if (!date) return std::nullopt;

    InstalledApp app;
    app.bundleID = *bundleID;
    app.name =
        info->text("CFBundleDisplayName").value_or(info->text("CFBundleName").value_or(*bundleID));
    app.url = url;
    app.date = *date;
    app.minimumOS = info->text("MinimumOSVersion").value_or("0");
    app.families = info->integers("UIDeviceFamily").value_or(std::vector<int>{1});
    return app;
}

std::optional<std::string> InstalledApp::reasonNot(const SimDevice& device) const {
    if (device.platform() != "iOS") return name + " is an iPhone or iPad app.";
    auto words = split(device.os, ' ');
    std::string version = words.empty() ? "" : std::string(words.back());
    if (compareNumerically(version, minimumOS) < 0) {
        return name + " needs iOS " + minimumOS + ", and this has " + version + ".";
    }
    if (families == std::vector<int>{2} && !device.model.starts_with("iPad"))
        return name + " is only for iPad.";
    return std::nullopt;
}

fs::path appContainersFolder(std::string_view udid) {
    return places::simkitHome() / "Devices" / udid / "data" / "Containers" / "Bundle" /
           "Application";
}

std::vector<InstalledApp> installedApps(std::string_view udid) {
    if (!isSingleName(udid)) return {};
    std::vector<InstalledApp> apps;
    for (const auto& container : entries(appContainersFolder(udid))) {
        for (const auto& bundle : entries(container)) {
            if (bundle.extension() != ".app") continue;
            if (auto app = InstalledApp::read(bundle)) apps.push_back(std::move(*app));
        }
    }
    return apps;
}

}  // namespace kestrow
