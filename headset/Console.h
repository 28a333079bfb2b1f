#pragma once

#include <string_view>

namespace kestrow::headset {

// What the tool says: results on standard output, problems on standard error.
// Each line goes out in one write, so lines from different threads never mix.
void say(std::string_view line);
void warn(std::string_view line);

}  // namespace kestrow::headset
