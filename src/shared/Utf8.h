#pragma once

#include <string>
#include <string_view>

namespace kestrow {

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUTF8(std::string_view text);

// text as UTF-8 with every ill-formed sequence replaced by U+FFFD.
std::string repairedUTF8(std::string_view text);

}  // namespace kestrow
