#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow::headset {

// Text from the network made fit for a terminal, and laid out in columns.

// Names, problems and hosts come from the other side: a control character would
// reach the terminal, or a bidirectional formatting character make one name look
// like another. Line breaks and tabs become spaces, every other control character
// (C0, DEL, the C1 range U+0080 to U+009F, and U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069) a question mark.
std::string printable(std::string_view text);

// A JSON text that decoded, on one line and without control characters, meaning
// the same: line breaks and tabs (in valid JSON only between tokens) become
// spaces, and other control characters (only DEL, C1 and the bidirectional ones
// can be there, inside strings) their \u escapes. Compact JSON without them
// stays byte for byte.
std::string printableJSON(std::string_view json);

// How many columns text takes: one per character (UTF-8 code point).
std::size_t displayWidth(std::string_view text);

// text with spaces after it up to width columns; longer text is left whole.
std::string padded(std::string text, std::size_t width);

// Rows as lines: every column but the last padded to its widest cell plus two
// spaces, no spaces at the ends of lines, each line ending in a line feed. The
// cells are shown as given: make them printable first.
std::string columns(const std::vector<std::vector<std::string>>& rows);

}  // namespace kestrow::headset
