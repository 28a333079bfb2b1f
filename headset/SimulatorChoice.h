#pragma once

#include <string_view>
#include <vector>

#include "shared/SimDevice.h"

namespace kestrow::headset {

// The simulator a hub command names, from the hub's list: the one whose id is
// exactly `wanted`, else the one whose name is. Throws UsageError listing the
// choices (name and id) when no simulator or more than one has that name.
const SimDevice& chooseSimulator(const std::vector<SimDevice>& devices, std::string_view wanted);

}  // namespace kestrow::headset
