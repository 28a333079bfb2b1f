#pragma once

#include <optional>
#include <string_view>

namespace kestrow {

// A decimal integer with an optional sign (+ or -), as the whole text; nothing
// for any other text, and for a number beyond the range of long long.
std::optional<long long> decimal(std::string_view text);

}  // namespace kestrow
