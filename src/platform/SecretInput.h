#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// One line of standard input (without its line feed) for a secret: on a terminal
// after `prompt` on standard error, with what is typed not echoed. Read a byte at
// a time, so the lines after it stay for whoever reads standard input next. At
// most `limit` bytes; nothing at the end of input or for a longer line.
std::optional<std::string> readSecretLine(std::string_view prompt, std::size_t limit = 256);

}  // namespace kestrow
