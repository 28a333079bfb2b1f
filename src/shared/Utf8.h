#pragma once

#include <string>
#include <string_view>

namespace kestrow {

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUTF8(std::string_view text);

// text as UTF-8 with every ill-formed sequence replaced by U+FFFD.
std::string repairedUTF8(std::string_view text);

// The first `count` characters (code points) of UTF-8 text, never cut inside one;
// all of it when it has no more.
std::string_view leadingCharacters(std::string_view text, std::size_t count);

}  // namespace kestrow
