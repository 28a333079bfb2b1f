#pragma once

#include <compare>
#include <string_view>

namespace kestrow {

// Orders texts the way people read version numbers: runs of ASCII digits compare
// by their value ("18.10" after "18.9"), everything else byte by byte. Texts that
// differ only in leading zeros ("01", "1") are equivalent.
std::weak_ordering compareNumerically(std::string_view a, std::string_view b);

}  // namespace kestrow
