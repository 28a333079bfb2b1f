#pragma once

#include <string_view>
#include <vector>

namespace kestrow {

// The pieces of text between separators, empty pieces dropped: "a..b." gives a, b.
std::vector<std::string_view> split(std::string_view text, char separator);

}  // namespace kestrow
