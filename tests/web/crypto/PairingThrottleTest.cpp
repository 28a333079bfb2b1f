#include <gtest/gtest.h>

#include <string>

#include "web/crypto/PairingThrottle.h"

namespace kestrow::web {
namespace {

using namespace std::chrono_literals;
using Clock = PairingThrottle::Clock;

const Clock::time_point start = Clock::time_point() + 1000h;

TEST(PairingThrottle, FiveFailuresFromOneAddressHoldItsNextStartUntilTheOldestIs60SecondsOld) {
    PairingThrottle throttle;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(throttle.waitBefore("10.0.0.1", start + i * 1s), 0s);
        throttle.failed("10.0.0.1", start + i * 1s);
    }
    EXPECT_EQ(throttle.waitBefore("10.0.0.1", start + 10s), 0s);
    throttle.failed("10.0.0.1", start + 10s);
    // Failures at 0, 1, 2, 3 and 10 s: the oldest is 60 s old at 60 s, the next at 61 s.
    EXPECT_EQ(throttle.waitBefore("10.0.0.1", start + 20s), 40s);
    EXPECT_EQ(throttle.waitBefore("10.0.0.2", start + 20s), 0s) << "another address";
    EXPECT_EQ(throttle.waitBefore("10.0.0.1", start + 59999ms), 1ms);
    EXPECT_EQ(throttle.waitBefore("10.0.0.1", start + 60s), 0s);
    throttle.failed("10.0.0.1", start + 60s);
    EXPECT_EQ(throttle.waitBefore("10.0.0.1", start + 60s), 1s);
    EXPECT_EQ(throttle.waitBefore("10.0.0.1", start + 71s), 0s) << "the failures before aged";
}

TEST(PairingThrottle, ThirtyFailuresInAllHoldEveryAddress) {
    PairingThrottle throttle;
    for (int i = 0; i < 30; ++i)
        throttle.failed("10.0.1." + std::to_string(i % 15), start + i * 100ms);
    for (const char* address : {"10.0.1.0", "10.0.2.1"})
        EXPECT_EQ(throttle.waitBefore(address, start + 5s), 55s) << address;
    EXPECT_EQ(throttle.waitBefore("10.0.2.1", start + 60s), 0s);
    EXPECT_EQ(throttle.waitBefore("10.0.2.1", start + 60s + 50ms), 0s);
}

TEST(PairingThrottle, SuccessesAreNotCountedAndTheTableStaysBounded) {
    PairingThrottle throttle;
    // Only failures are told to the throttle: asking is free.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(throttle.waitBefore("10.0.0.9", start), 0s);
    // A flood from ever new addresses keeps only the newest failures, and the waits
    // they imply are those of all of them.
    for (int i = 0; i < 100000; ++i)
        throttle.failed("10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) +
                            "." + std::to_string(i % 256),
                        start + i * 100us);
    EXPECT_LE(throttle.size(), PairingThrottle::inAll);
    const Clock::time_point last = start + 99999 * 100us;
    EXPECT_EQ(throttle.waitBefore("10.9.9.9", last), 60s - 29 * 100us);
    // One address among them that failed five times in the window is held as long.
    for (int i = 0; i < 5; ++i) throttle.failed("10.0.0.7", last + i * 1ms);
    EXPECT_EQ(throttle.waitBefore("10.0.0.7", last + 4ms), 60s - 4ms);
    EXPECT_EQ(throttle.waitBefore("10.0.0.7", last + 61s), 0s);
    EXPECT_EQ(throttle.size(), 0u) << "everything older than 60 s is forgotten";
}

TEST(PairingThrottle, PairingsCountedWhenAnsweredHoldBackParallelOnesUntilTakenBack) {
    PairingThrottle throttle;
    // Five connections from one address answered side by side, none confirmed yet.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(throttle.waitBefore("10.0.3.1", start + i * 1ms), 0s) << i;
        throttle.failed("10.0.3.1", start + i * 1ms);
    }
    EXPECT_EQ(throttle.waitBefore("10.0.3.1", start + 5ms), 60s - 5ms) << "a sixth waits";
    // One confirms rightly: its count is taken back, and only its own.
    throttle.withdraw("10.0.3.1", start + 2ms);
    throttle.withdraw("10.0.3.2", start + 3ms);
    throttle.withdraw("10.0.3.1", start + 7ms);
    EXPECT_EQ(throttle.size(), 4u);
    EXPECT_EQ(throttle.waitBefore("10.0.3.1", start + 5ms), 0s);
}

}  // namespace
}  // namespace kestrow::web
