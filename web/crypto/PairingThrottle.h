#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>

// What failed browser pairings cost: at most 5 in any 60 seconds from one client
// address and 30 in all. A start beyond either waits until the oldest failure that
// holds it back is 60 seconds old. Successes are not counted. The table holds at
// most the 30 newest failures, however many addresses fail: an older one never
// decides a wait, since the 30 newer ones in all hold every start back longer.
//
// Not thread-safe: the gateway's listener owns the one throttle of all its
// connections and uses it on its own queue only.
namespace kestrow::web {

class PairingThrottle {
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t perAddress = 5;
    static constexpr std::size_t inAll = 30;
    static constexpr Clock::duration window = std::chrono::seconds(60);

    // A start from address, in one step: either a wait (the start is not admitted:
    // ask again after it), or zero: the start is admitted and counted as a failed
    // pairing at `now` at once. Counting it before its answer goes out holds back
    // the pairings run side by side, and starts parked on the same wait: each one
    // that asks again sees the ones admitted before it.
    Clock::duration admit(const std::string& address, Clock::time_point now);
    // The start from address admitted at `admittedAt` got a right confirm: its count
    // is taken back, if it is still held.
    void succeeded(const std::string& address, Clock::time_point admittedAt);

    // The failures held, for tests of the bound.
    std::size_t size() const { return failures_.size(); }

  private:
    struct Failure {
        std::string address;
        Clock::time_point at;
    };

    void forget(Clock::time_point now);
    Clock::duration waitBefore(const std::string& address, Clock::time_point now) const;

    std::deque<Failure> failures_;  // oldest first
};

}  // namespace kestrow::web
