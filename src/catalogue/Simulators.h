#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "shared/SimDevice.h"

namespace kestrow {

// The iOS and watchOS simulators the simulator tool reports as available, in the
// listing's order: booted first, then iOS before watchOS, the newest runtime
// first, then by name and identifier. Absent when the tool's answer does not
// decode (the tool failed, printed nothing, or printed something else). Asks the
// tool afresh on every call and blocks until it answers, without a limit.
std::optional<std::vector<SimDevice>> simulators();

// The same from the tool's JSON answer.
std::optional<std::vector<SimDevice>> simulatorsFromListing(std::string_view json);

// Whether a goes before b in the listing's order.
bool listedBefore(const SimDevice& a, const SimDevice& b);

}  // namespace kestrow
