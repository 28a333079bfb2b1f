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
namespace kestrow::web {

class PairingThrottle {
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t perAddress = 5;
    static constexpr std::size_t inAll = 30;
    static constexpr Clock::duration window = std::chrono::seconds(60);

    // How long a start from address must wait before it is answered; zero: go.
    Clock::duration waitBefore(const std::string& address, Clock::time_point now);
    // A pairing from address failed (it got an answer and no right confirm).
    void failed(const std::string& address, Clock::time_point now);
    // Takes back the failure counted at `at`, if it is still held. A gateway that
    // counts every pairing as failed when its answer goes out, and takes it back once
    // the confirm is right, also holds back pairings run side by side: otherwise each
    // of many parallel connections would get its answer before any had failed.
    void withdraw(const std::string& address, Clock::time_point at);

    // The failures held, for tests of the bound.
    std::size_t size() const { return failures_.size(); }

  private:
    struct Failure {
        std::string address;
        Clock::time_point at;
    };

    void forget(Clock::time_point now);

    std::deque<Failure> failures_;  // oldest first
};

}  // namespace kestrow::web
