#pragma once

#include <filesystem>

namespace kestrow::simkit {

// The kit's Developer folder, found from the running tool (<Developer>/usr/bin/<tool>).
std::filesystem::path developerFolder();

// The device runtime program beside the tools.
std::filesystem::path runtimeProgram();

}  // namespace kestrow::simkit
