#include <gtest/gtest.h>

#include "shared/Printable.h"

namespace kestrow {
namespace {

TEST(Printable, ControlAndBidirectionalCharactersBecomeQuestionMarks) {
    struct Case {
        std::string text, shown;
    };
    const std::vector<Case> cases = {
        {"iPad Air \xC3\xA9\xE2\x80\xA6", "iPad Air \xC3\xA9\xE2\x80\xA6"},  // letters and "…" stay
        {"a\nb\r\nc\td", "a b  c d"},  // breaks and tabs: spaces
        {"\x1B[31mred", "?[31mred"},   // C0: an escape
        {std::string("nul\0x", 5), "nul?x"},
        {"del\x7F", "del?"},
        {"c1 \xC2\x9B"
         "2J",
         "c1 ?2J"},  // CSI as one C1 character
        {"\xE2\x80\xAE"
         "evil",
         "?evil"},                                                       // right-to-left override
        {"\xE2\x81\xA6x\xE2\x81\xA9 \xD8\x9C \xE2\x80\x8F", "?x? ? ?"},  // isolates, ALM, RLM
        {"\xE2\x80\x8B", "\xE2\x80\x8B"},  // a zero-width space is no control
    };
    for (const auto& c : cases)
        EXPECT_EQ(printable(c.text), c.shown) << testing::PrintToString(c.text);
}

TEST(Printable, JSONKeepsItsMeaning) {
    EXPECT_EQ(printableJSON("{\"name\":\"a\xC2\x85"
                            "b\xE2\x80\xAE\"}"),
              "{\"name\":\"a\\u0085b\\u202e\"}");
    EXPECT_EQ(printableJSON("{\n\t\"a\": 1}"), "{  \"a\": 1}");
}

}  // namespace
}  // namespace kestrow
