#include "headset/TerminalText.h"

#include <algorithm>
#include <cstdio>

namespace kestrow::headset {

namespace {

// Bidirectional formatting characters: they reorder what a terminal shows, so
// that a name can look like another one.
bool isBidiControl(unsigned code) {
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x200E ||
           code == 0x200F || code == 0x061C;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// text with line breaks and tabs as spaces, and every other control character
// (C0, DEL, C1, bidirectional formatting) as what `replace` makes of its code point.
template <class Replace>
std::string withoutControls(std::string_view text, Replace replace) {
    std::string result;
    result.reserve(text.size());
    auto at = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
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

std::size_t displayWidth(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(std::string text, std::size_t width) {
    const std::size_t shown = displayWidth(text);
    if (shown < width) text.append(width - shown, ' ');
    return text;
}

std::string columns(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], displayWidth(row[column]));
        }
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            line += column + 1 < row.size() ? padded(row[column], widths[column] + 2) : row[column];
        }
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + '\n';
    }
    return text;
}

}  // namespace kestrow::headset
