#include "app/Utf8.h"

#include <cstdint>

namespace kestrow {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Lead {
    int length;              // bytes in the whole sequence; 0 for a byte that cannot lead
    std::uint8_t low, high;  // the allowed range of the second byte
};

// The second byte's range rules out overlong forms, surrogates and values above U+10FFFF.
Lead lead(std::uint8_t byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

std::string decodeUtf8Lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (byte < 0x80) {
            text += static_cast<char>(byte);
            ++i;
            continue;
        }
        Lead sequence = lead(byte);
        std::size_t valid = sequence.length == 0 ? 0 : 1;  // bytes of a well-formed prefix
        while (valid > 0 && valid < static_cast<std::size_t>(sequence.length) &&
               i + valid < bytes.size()) {
            auto next = static_cast<std::uint8_t>(bytes[i + valid]);
            std::uint8_t low = valid == 1 ? sequence.low : 0x80;
            std::uint8_t high = valid == 1 ? sequence.high : 0xBF;
            if (next < low || next > high) break;
            ++valid;
        }
        if (valid > 0 && valid == static_cast<std::size_t>(sequence.length)) {
            text.append(bytes.substr(i, valid));
            i += valid;
        } else {
            text += kReplacement;
            i += valid == 0 ? 1 : valid;
        }
    }
    return text;
}

}  // namespace kestrow
