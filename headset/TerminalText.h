#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shared/Printable.h"

namespace kestrow::headset {

// Text from the network made fit for a terminal, and laid out in columns.

// Names, problems and hosts come from the other side: they are shown printable
// (shared/Printable.h).
using kestrow::printable;
using kestrow::printableJSON;

// How many columns text takes: one per character (UTF-8 code point).
std::size_t displayWidth(std::string_view text);

// text with spaces after it up to width columns; longer text is left whole.
std::string padded(std::string text, std::size_t width);

// Rows as lines: every column but the last padded to its widest cell plus two
// spaces, no spaces at the ends of lines, each line ending in a line feed. The
// cells are shown as given: make them printable first.
std::string columns(const std::vector<std::vector<std::string>>& rows);

}  // namespace kestrow::headset
