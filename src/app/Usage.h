#pragma once

#include <string>

namespace kestrow {

// What kestrow --help prints: the two roles, the variables a user sets, the
// terminal face's commands and where the files are.
std::string usage();

}  // namespace kestrow
