#pragma once

#include <optional>
#include <string>
#include <vector>

// Regular expressions (ECMAScript grammar) for tests that check texts. They are
// compiled here once: std::regex costs seconds of compile time in every file that
// instantiates it, in every build flavour.
namespace kestrow::test {

// The groups of one match: [0] is the whole match, [1] the first group, and so on.
using Groups = std::vector<std::string>;

// Whether the whole text matches the pattern.
bool matchesWhole(const std::string& text, const std::string& pattern);
// The first match anywhere in the text, or nothing.
std::optional<Groups> findFirst(const std::string& text, const std::string& pattern);
// Every match, left to right, none overlapping.
std::vector<Groups> findAll(const std::string& text, const std::string& pattern);

}  // namespace kestrow::test
