#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <queue>
#include <string>
#include <tuple>
#include <vector>

#include "web/crypto/PairingThrottle.h"

namespace kestrow::web {
namespace {

using namespace std::chrono_literals;
using Clock = PairingThrottle::Clock;

const Clock::time_point start = Clock::time_point() + 1000h;

TEST(PairingThrottle, FiveFailuresFromOneAddressHoldItsNextStartUntilTheOldestIs60SecondsOld) {
    PairingThrottle throttle;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(throttle.admit("10.0.0.1", start + i * 1s), 0s);
    EXPECT_EQ(throttle.admit("10.0.0.1", start + 10s), 0s);
    // Failures at 0, 1, 2, 3 and 10 s: the oldest is 60 s old at 60 s, the next at 61 s.
    EXPECT_EQ(throttle.admit("10.0.0.1", start + 20s), 40s);
    EXPECT_EQ(throttle.admit("10.0.0.2", start + 20s), 0s) << "another address";
    EXPECT_EQ(throttle.admit("10.0.0.1", start + 59999ms), 1ms) << "a wait is not counted";
    EXPECT_EQ(throttle.admit("10.0.0.1", start + 60s), 0s);
    EXPECT_EQ(throttle.admit("10.0.0.1", start + 60s), 1s) << "the admission counted at once";
    EXPECT_EQ(throttle.admit("10.0.0.1", start + 71s), 0s) << "the failures before aged";
}

TEST(PairingThrottle, ThirtyFailuresInAllHoldEveryAddress) {
    PairingThrottle throttle;
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(throttle.admit("10.0.1." + std::to_string(i % 15), start + i * 100ms), 0s) << i;
    for (const char* address : {"10.0.1.0", "10.0.2.1"})
        EXPECT_EQ(throttle.admit(address, start + 5s), 55s) << address;
    EXPECT_EQ(throttle.admit("10.0.2.1", start + 60s), 0s);
    // The one admitted at 60 s took the place of the one at 0 s.
    EXPECT_EQ(throttle.admit("10.0.2.2", start + 60s + 50ms), 50ms);
    EXPECT_EQ(throttle.size(), PairingThrottle::inAll);
}

TEST(PairingThrottle, ARightConfirmTakesBackOnlyItsOwnCount) {
    PairingThrottle throttle;
    // Successes cost nothing.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(throttle.admit("10.0.0.9", start + i * 1ms), 0s) << i;
        throttle.succeeded("10.0.0.9", start + i * 1ms);
    }
    EXPECT_EQ(throttle.size(), 0u);
    // Five connections from one address admitted side by side, none confirmed yet.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(throttle.admit("10.0.3.1", start + i * 1ms), 0s) << i;
    EXPECT_EQ(throttle.admit("10.0.3.1", start + 5ms), 60s - 5ms) << "a sixth waits";
    throttle.succeeded("10.0.3.1", start + 2ms);
    throttle.succeeded("10.0.3.2", start + 3ms);
    throttle.succeeded("10.0.3.1", start + 7ms);
    EXPECT_EQ(throttle.size(), 4u);
    EXPECT_EQ(throttle.admit("10.0.3.1", start + 5ms), 0s);
}

// Admission times, from the first, of starts that are all answered and all fail.
using Admitted = std::map<std::string, std::vector<Clock::time_point>>;

// Each start asks at `start`, and again whenever its wait is over, as a gateway's
// parked connections do; until all are admitted.
Admitted admitAll(PairingThrottle& throttle, const std::vector<std::string>& starts) {
    using Ask = std::tuple<Clock::time_point, std::size_t>;
    std::priority_queue<Ask, std::vector<Ask>, std::greater<>> asks;
    for (std::size_t i = 0; i < starts.size(); ++i) asks.emplace(start, i);
    Admitted admitted;
    for (int steps = 0; !asks.empty() && steps < 100000; ++steps) {
        const auto [now, which] = asks.top();
        asks.pop();
        const Clock::duration wait = throttle.admit(starts[which], now);
        if (wait == 0s)
            admitted[starts[which]].push_back(now);
        else
            asks.emplace(now + wait, which);
    }
    return admitted;
}

// The most admissions in any 60 seconds.
std::size_t mostInAWindow(std::vector<Clock::time_point> times) {
    std::sort(times.begin(), times.end());
    std::size_t most = 0;
    for (auto first = times.begin(); first != times.end(); ++first) {
        const auto end = std::lower_bound(first, times.end(), *first + PairingThrottle::window);
        most = std::max<std::size_t>(most, end - first);
    }
    return most;
}

TEST(PairingThrottle, StartsParkedOnOneWaitAreAdmittedNoFasterThanTheLimits) {
    PairingThrottle throttle;
    // 40 parallel starts from one address and 10 from each of six others.
    std::vector<std::string> starts(40, "10.0.4.1");
    for (int other = 0; other < 6; ++other)
        starts.insert(starts.end(), 10, "10.0.5." + std::to_string(other));
    const Admitted admitted = admitAll(throttle, starts);

    std::vector<Clock::time_point> all;
    for (const auto& [address, times] : admitted) {
        EXPECT_EQ(times.size(), address == "10.0.4.1" ? 40u : 10u) << address << ": all get in";
        EXPECT_EQ(mostInAWindow(times), PairingThrottle::perAddress) << address;
        all.insert(all.end(), times.begin(), times.end());
    }
    EXPECT_EQ(all.size(), starts.size());
    EXPECT_EQ(mostInAWindow(all), PairingThrottle::inAll);
    EXPECT_LE(throttle.size(), PairingThrottle::inAll);
    // 40 from one address take eight windows: the last no sooner than seven minutes on.
    EXPECT_GE(admitted.at("10.0.4.1").back(), start + 7 * PairingThrottle::window);
}

}  // namespace
}  // namespace kestrow::web
