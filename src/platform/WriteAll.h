#pragma once

#include <string_view>

namespace kestrow {

// Writes all of bytes to the descriptor, going on after interrupted and partial
// writes; false when the descriptor fails.
bool writeAll(int fd, std::string_view bytes);

}  // namespace kestrow
