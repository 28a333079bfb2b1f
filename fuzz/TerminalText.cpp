// The headset tool's text from the network made fit for a terminal. Printable
// text holds no control or bidirectional formatting character, is no longer than
// what it came from, keeps well-formed UTF-8 well-formed and stays as it is when
// made printable again; printable JSON means what the JSON meant. Columns line up.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Require.h"
#include "headset/TerminalText.h"
#include "shared/JsonCodec.h"
#include "shared/Utf8.h"

using namespace kestrow;
using namespace kestrow::headset;
using fuzz::require;

namespace {

// The UTF-8 forms of the characters a terminal acts on or reorders by: C1 (U+0080 to U+009F),
// U+061C, U+200E, U+200F, U+202A to U+202E and U+2066 to U+2069.
bool holdsControls(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0u;
        if (byte < 0x20 || byte == 0x7F) return true;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) return true;
        if (byte == 0xD8 && next == 0x9C) return true;
        if (byte == 0xE2 && next == 0x80 &&
            (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE)))
            return true;
        if (byte == 0xE2 && next == 0x81 && third >= 0xA6 && third <= 0xA9) return true;
    }
    return false;
}

void checkPrintable(std::string_view input) {
    const std::string shown = printable(input);
    require(!holdsControls(shown), "printable text holds no control characters");
    require(shown.size() <= input.size(), "printable text is no longer");
    require(!isValidUTF8(input) || isValidUTF8(shown), "well-formed UTF-8 stays well-formed");
    require(printable(shown) == shown, "printable text stays as it is");
}

// As the tool prints a record that decoded.
void checkJSON(ByteView input) {
    const auto json = parseJSONObject(input);
    if (!json) return;
    const std::string shown = printableJSON(asText(input));
    require(!holdsControls(shown), "printable JSON holds no control characters");
    require(parseJSONObject(toBytes(shown)) == json, "printable JSON means the same");
}

// Rows from lines, cells between '|', made printable and without spaces, so that
// each cell can be found again in its line.
std::vector<std::vector<std::string>> rowsOf(std::string_view input) {
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    while (start <= input.size() && rows.size() < 32) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        std::vector<std::string> row;
        std::string_view line = input.substr(start, end - start);
        for (std::size_t from = 0; from <= line.size() && row.size() < 8;) {
            const std::size_t bar = std::min(line.find('|', from), line.size());
            std::string cell = printable(line.substr(from, bar - from));
            std::replace(cell.begin(), cell.end(), ' ', '_');
            row.push_back(std::move(cell));
            from = bar + 1;
        }
        rows.push_back(std::move(row));
        start = end + 1;
    }
    return rows;
}

void checkColumns(std::string_view input) {
    const auto rows = rowsOf(input);
    const std::string text = columns(rows);
    require(std::count(text.begin(), text.end(), '\n') == static_cast<long>(rows.size()),
            "a line per row");
    std::array<std::size_t, 8> starts{};  // where each column begins, in columns of the terminal
    std::size_t at = 0;
    for (const auto& row : rows) {
        const std::size_t end = text.find('\n', at);
        const std::string_view line = std::string_view(text).substr(at, end - at);
        at = end + 1;
        require(line.empty() || line.back() != ' ', "no spaces at the end of a line");
        std::size_t offset = 0;
        for (std::size_t column = 0; column < row.size(); ++column) {
            while (offset < line.size() && line[offset] == ' ') ++offset;
            if (row[column].empty()) continue;  // an empty cell leaves nothing to find
            require(line.substr(offset).starts_with(row[column]), "the cells in their order");
            const std::size_t shownAt = displayWidth(line.substr(0, offset));
            if (starts[column] == 0) starts[column] = shownAt + 1;
            require(column == 0 || starts[column] == shownAt + 1, "columns line up");
            offset += row[column].size();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkPrintable(input);
    checkJSON(ByteView(data, size));
    checkColumns(input);
    const std::size_t width = size % 64;
    const std::string padded = headset::padded(std::string(input), width);
    require(
        padded.starts_with(input) && displayWidth(padded) == std::max(displayWidth(input), width),
        "padded to the width, never cut");
    return 0;
}
