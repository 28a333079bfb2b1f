/*
 * Checks a service name byte by byte against fixed ASCII shapes, without parsing or changing it.
 */
#include "web/crypto/ServiceName.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace kestrow::web {
namespace {

constexpr std::string_view hostPrefix = "host ";
// 'x' stands for one hex digit.
constexpr std::string_view udidPattern = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";

bool isHexDigit(std::uint8_t byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f') ||
           (byte >= 'A' && byte <= 'F');
}

bool fitsUdid(ByteView text) {
    return std::equal(
        text.begin(), text.end(), udidPattern.begin(), udidPattern.end(),
        [](std::uint8_t byte, char want) { return want == 'x' ? isHexDigit(byte) : byte == want; });
}

}  // namespace

bool isServiceName(ByteView ada) {
    if (asText(ada) == "hub") return true;
    // The length comes first, because first() and subspan() may not reach past the end: 5 bytes of
    // prefix and 36 of pattern make 41, and a name of another length stops here.
    return ada.size() == hostPrefix.size() + udidPattern.size() &&
           asText(ada.first(hostPrefix.size())) == hostPrefix &&
           fitsUdid(ada.subspan(hostPrefix.size()));
}

}  // namespace kestrow::web
