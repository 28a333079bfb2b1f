#include <gtest/gtest.h>

#include "catalogue/NumericText.h"

namespace kestrow {
namespace {

TEST(NumericText, DigitRunsCompareByValue) {
    using W = std::weak_ordering;
    struct Case {
        std::string a, b;
        W order;
    };
    const std::vector<Case> cases = {
        {"iOS 18.10", "iOS 18.9", W::greater},
        {"iOS 18.2", "iOS 17.5", W::greater},
        {"18.2", "18.2", W::equivalent},
        {"18.01", "18.1", W::equivalent},  // leading zeros do not count
        {"18", "18.1", W::less},           // a prefix comes first
        {"", "0", W::less},
        {"a2", "a10", W::less},
        {"12345678901234567890", "9", W::greater},  // beyond any integer type
        {"iOS 18", "watchOS 11", W::less},          // other characters byte by byte
        {"Z1", "a1", W::less},                      // case-sensitive, by code point
        {"18.4", "18.4b", W::less},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareNumerically(c.a, c.b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(compareNumerically(c.b, c.a), 0 <=> compareNumerically(c.a, c.b))
            << c.b << " vs " << c.a;
    }
}

}  // namespace
}  // namespace kestrow
