#pragma once

#include <string_view>

namespace kestrow::web {

// One line of the gateway's log, on standard error, which the hub sends where the
// product's logs go (standard output carries only the `listening` line). Any thread.
void log(std::string_view line);

}  // namespace kestrow::web
