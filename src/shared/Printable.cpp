#include "shared/Printable.h"

#include <cstdio>

namespace kestrow {

namespace {

// Bidirectional formatting characters: they reorder what a terminal shows, so
// that a name can look like another one.
bool isBidiControl(unsigned code) {
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
           code == 0x200E || code == 0x200F || code == 0x061C;
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// text with line breaks and tabs as spaces, and every other control character
// (C0, DEL, C1, bidirectional formatting) as what `replace` makes of its code point.
template <class Replace>
std::string withoutControls(std::string_view text, Replace replace) {
    std::string result;
    result.reserve(text.size());
    auto at = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned byte = at(i);
        const unsigned next = at(i + 1);
        if (byte == '\n' || byte == '\r' || byte == '\t') {
            result += ' ';
        } else if (byte < 0x20 || byte == 0x7F) {
            result += replace(byte);
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            result += replace(next);  // a C1 control: some terminals act on it as on an escape
            ++i;
        } else if (byte == 0xD8 && next == 0x9C) {
            result += replace(0x061Cu);
            ++i;
        } else if (byte == 0xE2 && isContinuation(next) && isContinuation(at(i + 2)) &&
                   isBidiControl((byte & 0x0F) << 12 | (next & 0x3F) << 6 | (at(i + 2) & 0x3F))) {
            result += replace((byte & 0x0F) << 12 | (next & 0x3F) << 6 | (at(i + 2) & 0x3F));
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

}  // namespace

std::string printable(std::string_view text) {
    return withoutControls(text, [](unsigned) { return std::string("?"); });
}

std::string printableJSON(std::string_view json) {
    return withoutControls(json, [](unsigned code) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", code);
        return std::string(escape);
    });
}

}  // namespace kestrow
