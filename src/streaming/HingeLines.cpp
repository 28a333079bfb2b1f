#include "streaming/HingeLines.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "base/Words.h"
#include "shared/Utf8.h"

namespace kestrow {

namespace {

// The whole text as a float, or nothing: no leading blanks, no trailing rest.
std::optional<float> wholeFloat(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    float value = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::vector<float> HingeLines::feed(std::string_view bytes) {
    std::vector<float> angles;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view part = bytes.substr(0, end);
        if (!skipping_ && buffer_.size() + part.size() > longestLine) {
            skipping_ = true;
            buffer_.clear();
        }
        if (!skipping_) buffer_.append(part);
        if (end == std::string_view::npos) break;
        if (!skipping_) {
            auto words = splitWords(repairedUTF8(buffer_));
            if (words.size() == 2 && words[0] == "hinge") {
                if (auto angle = wholeFloat(words[1])) angles.push_back(*angle);
            }
        }
        buffer_.clear();
        skipping_ = false;
        bytes.remove_prefix(end + 1);
    }
    return angles;
}

}  // namespace kestrow
