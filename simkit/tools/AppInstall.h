#pragma once

#include <filesystem>

#include "simkit/devices/AppBundle.h"
#include "simkit/devices/DeviceSet.h"

namespace kestrow::simkit {

// Installs the app bundle at `source` into a booted device, as simctl install does:
// a running copy of the app ends first, the bundle is copied into a new install
// container (so the container's date says when it was installed) and the app's
// earlier containers go. Returns the installed bundle. Throws ToolFailure with the
// installer's error (status 1) when the bundle does not qualify or cannot be copied.
AppBundle installApp(const DeviceSet::Entry& device, const std::filesystem::path& source);

}  // namespace kestrow::simkit
