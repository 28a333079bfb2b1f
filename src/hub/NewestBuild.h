#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "catalogue/InstalledApp.h"
#include "hub/CopiedRecord.h"
#include "shared/Build.h"
#include "shared/SimDevice.h"

namespace kestrow {

using AppLister = std::function<std::vector<InstalledApp>(std::string_view udid)>;

// The build to offer headsets: of the apps installed in booted iOS simulators,
// the one changed last, leaving out the hub's own copies that are not newer than
// their record; the first in listing order among equal dates. Blocking (reads
// the simulators' app folders).
std::optional<Build> newestBuild(const std::vector<SimDevice>& devices, const CopiedRecord& copied,
                                 const AppLister& apps = installedApps);

}  // namespace kestrow
