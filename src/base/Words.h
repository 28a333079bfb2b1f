#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

// The pieces of `text` between the separators, empty pieces dropped.
std::vector<std::string> splitWords(std::string_view text, char separator = ' ');

}  // namespace kestrow
