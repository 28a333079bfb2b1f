#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

// The pieces of `text` between the separators, empty pieces dropped.
std::vector<std::string> splitWords(std::string_view text, char separator = ' ');

// The pieces of `text` between runs of ASCII white space (space, tab, line feed,
// vertical tab, form feed, carriage return).
std::vector<std::string> whitespaceWords(std::string_view text);

}  // namespace kestrow
