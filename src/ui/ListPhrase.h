#pragma once

#include <string>
#include <vector>

namespace kestrow {

// Names joined into one English phrase the way a list reads in a sentence:
// "A", "A and B", "A, B, and C"; empty for no names.
std::string listPhrase(const std::vector<std::string>& names);

}  // namespace kestrow
