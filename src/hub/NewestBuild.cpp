/*
 * Walks the booted iOS simulators and keeps the app with the latest date that is not the hub's own
 * copy.
 */
#include "hub/NewestBuild.h"

namespace kestrow {

std::optional<Build> newestBuild(const std::vector<SimDevice>& devices, const CopiedRecord& copied,
                                 const AppLister& apps) {
    std::optional<Build> newest;
    Date newestDate;
    for (const SimDevice& device : devices) {
        if (device.state != "Booted" || device.platform() != "iOS") continue;
        for (const InstalledApp& app : apps(device.id)) {
            auto copy = copied.find(device.id + app.bundleID);
            // During a copy the recorded date lies in 2200, so the app is left out until the
            // finishing time replaces it.
            if (copy != copied.end() && app.date <= copy->second) continue;
            if (newest && app.date <= newestDate) continue;
            newest = Build{.bundleID = app.bundleID, .name = app.name, .source = device.id};
            newestDate = app.date;
        }
    }
    return newest;
}

}  // namespace kestrow
