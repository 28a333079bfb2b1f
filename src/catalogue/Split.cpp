/*
 * Cuts a text into views at each separator; the pieces point into the caller's characters, so
 * those must outlive the result.
 */
#include "catalogue/Split.h"

namespace kestrow {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        auto end = text.find(separator);
        std::string_view piece = text.substr(0, end);
        if (!piece.empty()) pieces.push_back(piece);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return pieces;
}

}  // namespace kestrow
