#pragma once

#include <filesystem>
#include <string>

namespace kestrow {

// Removes a variable, if set, from this process's environment and so from every
// child started afterwards. Not safe while other threads read the environment.
void removeFromEnvironment(const std::string& name);

// Whether file is a regular file this process may execute.
bool isExecutableFile(const std::filesystem::path& file);

}  // namespace kestrow
