#pragma once

#include <optional>
#include <string>

#include "shared/HubState.h"

namespace kestrow::headset {

// A hub state as `devices` prints it: one row per simulator under a heading
// (NAME, OS, STATE, BUSY, UDID, PROBLEM), then the build the hub offers, if any,
// as "Offered build: NAME (BUNDLE ID) from SIMULATOR". Every line ends in a line
// feed; text from the hub is made printable.
std::string deviceTable(const HubState& state);

// The offered build's line of that table, without its line feed; nothing when the
// hub offers none.
std::optional<std::string> offeredBuild(const HubState& state);

}  // namespace kestrow::headset
