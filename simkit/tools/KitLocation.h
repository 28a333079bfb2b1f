#pragma once

#include <filesystem>

namespace kestrow::simkit {

// The kit's Developer folder, found from the running tool (<Developer>/usr/bin/<tool>).
std::filesystem::path developerFolder();

// The device runtime program beside the tools.
std::filesystem::path runtimeProgram();

// The executable of the apps the kit builds (each app runs as this placeholder).
std::filesystem::path appProgram();

// The kit's stand-in for a debugger attached to an app (simkit-tracer).
std::filesystem::path tracerProgram();

}  // namespace kestrow::simkit
