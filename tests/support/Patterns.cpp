#include "support/Patterns.h"

#include <regex>

namespace kestrow::test {
namespace {

Groups groupsOf(const std::smatch& match) {
    Groups groups;
    for (const auto& group : match) groups.push_back(group.str());
    return groups;
}

}  // namespace

bool matchesWhole(const std::string& text, const std::string& pattern) {
    return std::regex_match(text, std::regex(pattern));
}

std::optional<Groups> findFirst(const std::string& text, const std::string& pattern) {
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(pattern))) return std::nullopt;
    return groupsOf(match);
}

std::vector<Groups> findAll(const std::string& text, const std::string& pattern) {
    const std::regex expression(pattern);
    std::vector<Groups> all;
    for (std::sregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it) {
        all.push_back(groupsOf(*it));
    }
    return all;
}

}  // namespace kestrow::test
