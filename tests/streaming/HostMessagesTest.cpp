/*
 * Checks how the payloads of headset messages are decoded, without a host or a connection. Each
 * decoder takes raw bytes and gives a value, or nothing if the length or the content is wrong. The
 * tests build a good payload and then variants with one thing wrong, to find where each limit
 * lies. Values that are well formed but out of range for a screen or hinge pass, since clamping
 * happens later.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "HostFixture.h"
#include "streaming/HostMessages.h"

namespace kestrow {
namespace {

using test::floatBytes;

// Inside this namespace the name hides the C library's function nan, which cmath may also declare
// globally.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The phase is a plain byte, not the enumeration, so that tests can build a phase that does not
// exist. One byte and two floats of four make the nine bytes a touch needs.
Bytes touchPayload(std::uint8_t phase, float x, float y) {
    Bytes payload{phase};
    Bytes coordinates = floatBytes({x, y});
    payload.insert(payload.end(), coordinates.begin(), coordinates.end());
    return payload;
}

TEST(HostMessages, TouchNeedsNineBytesAKnownPhaseAndFiniteCoordinates) {
    auto touch = hostMessages::touch(touchPayload(2, 0.25f, -0.5f));
    ASSERT_TRUE(touch);
    EXPECT_EQ(touch->phase, TouchPhase::up);
    EXPECT_EQ(touch->x, 0.25f);
    EXPECT_EQ(touch->y, -0.5f) << "out-of-screen positions are the bridge's to clamp";

    Bytes longer = touchPayload(0, 0.5f, 0.5f);
    longer.push_back(0);
    Bytes shorter = touchPayload(0, 0.5f, 0.5f);
    shorter.pop_back();
    // In turn: eight bytes, ten bytes, the first phase after up, a coordinate that is not a
    // number, an infinite one, and no bytes at all.
    for (const Bytes& bad :
         {shorter, longer, touchPayload(3, 0.5f, 0.5f), touchPayload(0, nan, 0.5f),
          touchPayload(1, 0.5f, infinity), Bytes{}}) {
        EXPECT_FALSE(hostMessages::touch(bad)) << ::testing::PrintToString(bad);
    }
}

TEST(HostMessages, ButtonTakesOnlyOneAsPressedAndNoValueAboveSeven) {
    auto pressed = hostMessages::button(Bytes{2, 1});
    ASSERT_TRUE(pressed);
    EXPECT_EQ(pressed->button, SimButton::volumeUp);
    EXPECT_TRUE(pressed->pressed);
    // Both of these decode, and both mean released: a state of 2 is not 1, and 7 is the highest
    // button number.
    EXPECT_FALSE(hostMessages::button(Bytes{2, 2})->pressed);
    EXPECT_FALSE(hostMessages::button(Bytes{7, 0})->pressed);
    EXPECT_FALSE(hostMessages::button(Bytes{8, 1}));
    EXPECT_FALSE(hostMessages::button(Bytes{2}));
    EXPECT_FALSE(hostMessages::button(Bytes{2, 1, 0}));
}

TEST(HostMessages, OnlyATwelveBytePingCarriesARoundTrip) {
    // Parentheses make eight equal bytes; braces would make a list of two.
    Bytes ping(8, 0xAB);
    EXPECT_FALSE(hostMessages::pingRoundTrip(ping));
    Bytes reported = floatBytes({250.0f});
    // The float goes behind the first eight bytes, giving twelve. One more byte makes the payload
    // thirteen long, and the round trip is no longer read.
    ping.insert(ping.end(), reported.begin(), reported.end());
    EXPECT_EQ(hostMessages::pingRoundTrip(ping), 250.0f);
    ping.push_back(0);
    EXPECT_FALSE(hostMessages::pingRoundTrip(ping));
}

TEST(HostMessages, HingeCrownAndGravityCheckTheirNumbers) {
    EXPECT_EQ(hostMessages::hinge(floatBytes({200.0f})), 200.0f) << "clamping is the host's";
    EXPECT_FALSE(hostMessages::hinge(floatBytes({nan})));
    EXPECT_FALSE(hostMessages::hinge(floatBytes({-infinity})));
    EXPECT_FALSE(hostMessages::hinge(floatBytes({1, 2})));

    EXPECT_EQ(hostMessages::crown(floatBytes({-999.5f})), -999.5f);
    // Zero is a real value here: the comparison would fail if the decoder returned nothing.
    EXPECT_EQ(hostMessages::crown(floatBytes({0.0f})), 0.0f);
    for (float bad : {1000.0f, -1000.0f, nan, infinity})
        EXPECT_FALSE(hostMessages::crown(floatBytes({bad}))) << bad;

    auto gravity = hostMessages::gravity(floatBytes({0.0f, -1.0f, 0.5f}));
    ASSERT_TRUE(gravity);
    EXPECT_EQ(gravity->y, -1.0f);
    EXPECT_EQ(gravity->z, 0.5f);
    // One bad component spoils the whole vector; the two good ones are not used.
    EXPECT_FALSE(hostMessages::gravity(floatBytes({0.0f, nan, 0.0f})));
    EXPECT_FALSE(hostMessages::gravity(floatBytes({0.0f, -1.0f})));
}

TEST(HostMessages, TurnIsExactlyAnOrientationsName) {
    EXPECT_EQ(hostMessages::turn(toBytes("landscapeLeft")), SimOrientation::landscapeLeft);
    EXPECT_EQ(hostMessages::turn(toBytes("portraitUpsideDown")),
              SimOrientation::portraitUpsideDown);
    // The name must match in full, with no trimming and no change of case. The agent's short form
    // pud is not a name in this protocol.
    for (const char* bad : {"landscapeLeft\n", " portrait", "Portrait", "pud", ""}) {
        EXPECT_FALSE(hostMessages::turn(toBytes(bad))) << bad;
    }
    EXPECT_FALSE(hostMessages::turn(Bytes{'p', 'o', 'r', 't', 0xFF}));
}

}  // namespace
}  // namespace kestrow
