#pragma once

#include <string>
#include <string_view>

namespace kestrow {

// Text from outside (the network, a simulator's or an app's name, a tool's
// output) made fit for a terminal or a log line.

// A control character would reach the terminal or break a line, and a
// bidirectional formatting character make one name look like another. Line
// breaks and tabs become spaces, every other control character (C0, DEL, the C1
// range U+0080 to U+009F, and U+061C, U+200E, U+200F, U+202A to U+202E, U+2066
// to U+2069) a question mark.
std::string printable(std::string_view text);

// A JSON text that decoded, on one line and without control characters, meaning
// the same: line breaks and tabs (in valid JSON only between tokens) become
// spaces, and other control characters (only DEL, C1 and the bidirectional ones
// can be there, inside strings) their \u escapes. Compact JSON without them
// stays byte for byte.
std::string printableJSON(std::string_view json);

}  // namespace kestrow
