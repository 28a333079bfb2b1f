/*
 * Pins floatText from two sides: a table fixes the exact text for chosen values, and a round trip
 * through sscanf shows that the text still identifies the same float.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

#include "streaming/FloatText.h"

namespace kestrow {
namespace {

TEST(FloatText, ShortestDigitsWithAPointOrAnExponent) {
    // The rows straddle both switches to an exponent: 0.0001 stays plain while 0.00001 becomes
    // 1e-05, and 16777216 stays plain while 16777218, the next float up, does not.
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {90.0f, "90.0"},
        {-0.5f, "-0.5"},
        {0.1f, "0.1"},
        {180.0f, "180.0"},
        {92.5f, "92.5"},
        {1.0f / 3.0f, "0.33333334"},
        {0.0001f, "0.0001"},
        {0.00001f, "1e-05"},
        {-0.000012345f, "-1.2345e-05"},
        {1000000.0f, "1000000.0"},
        {16777216.0f, "16777216.0"},
        {16777218.0f, "1.6777218e+07"},
        {1e20f, "1e+20"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(floatText(value), expected) << expected;
}

TEST(FloatText, ReadsBackAsTheSameFloat) {
    for (float value : {0.1f, 3.14159265f, -123.456f, 1e-7f, 6.02e23f, 0.3f, 12345.678f}) {
        float back = 0;
        ASSERT_EQ(std::sscanf(floatText(value).c_str(), "%f", &back), 1);
        EXPECT_EQ(back, value) << floatText(value);
    }
}

}  // namespace
}  // namespace kestrow
