#include <gtest/gtest.h>

#include "shared/Utf8.h"

namespace kestrow {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8, ReplacesEachMaximalIllFormedPart) {
    struct Case {
        std::string bytes, text;
    };
    const std::vector<Case> cases = {
        {"plain ascii\n", "plain ascii\n"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {std::string("nul\0kept", 8), std::string("nul\0kept", 8)},
        {"\xEF\xBB\xBFmark", "\xEF\xBB\xBFmark"},
        {"a\x80z", "a" + R + "z"},            // stray continuation byte
        {"\x80\x80", R + R},                  // each stray byte alone
        {"\xE2\x82", R},                      // truncated at the end: one replacement
        {"\xF0\x9F\x98z", R + "z"},           // truncated before an ASCII byte
        {"\xC0\xAF", R + R},                  // overlong form: lead cannot start anything
        {"\xE0\x80\x80", R + R + R},          // overlong three-byte form
        {"\xED\xA0\x80", R + R + R},          // surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xFF\xFE", R + R},
        {"\xE2\x82\xE2\x82\xAC", R + "\xE2\x82\xAC"},  // a new lead ends the broken sequence
    };
    for (const auto& c : cases)
        EXPECT_EQ(repairedUTF8(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

// A cut counts characters, not bytes, and never splits one.
TEST(Utf8, LeadingCharactersEndAtACharacter) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
    EXPECT_EQ(leadingCharacters(text, 0), "");
    EXPECT_EQ(leadingCharacters(text, 2), "a\xC3\xA9");
    EXPECT_EQ(leadingCharacters(text, 4), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(leadingCharacters(text, 5), text);
    EXPECT_EQ(leadingCharacters(text, 99), text);
}

}  // namespace
}  // namespace kestrow
