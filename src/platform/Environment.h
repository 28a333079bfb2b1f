#pragma once

#include <filesystem>
#include <string>

namespace kestrow {

// Sets a variable of this process's environment, which every child started
// afterwards inherits. Not safe while other threads read the environment.
void setEnvironment(const std::string& name, const std::string& value);
// Removes a variable, if set, from this process's environment and so from every
// child started afterwards. The same caveat.
void removeFromEnvironment(const std::string& name);

// Whether file is a regular file this process may execute.
bool isExecutableFile(const std::filesystem::path& file);

}  // namespace kestrow
