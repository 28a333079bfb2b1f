#pragma once

#include <string>
#include <vector>

namespace kestrow::headset {

// kestrow-headset: does what a headset does, from a terminal. Returns the exit
// status (ExitStatus).
int runTool(std::vector<std::string> arguments);

}  // namespace kestrow::headset
