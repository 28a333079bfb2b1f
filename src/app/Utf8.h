#pragma once

#include <string>
#include <string_view>

namespace kestrow {

// The bytes as UTF-8 text: every ill-formed sequence becomes U+FFFD, one for each
// maximal part of a sequence that could have started a valid character (so a
// truncated character costs one replacement, a stray continuation byte one each).
// Nothing else changes, not even a NUL or a byte-order mark.
std::string decodeUtf8Lossy(std::string_view bytes);

}  // namespace kestrow
