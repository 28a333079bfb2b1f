#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "client/Spread.h"

namespace kestrow::client {

// What the video stream did in one statistics period, and the line that says it:
//   "60 frames (30 fps), 4.2 Mbit/s, decode 2.1 ms (worst 3.4 ms), glass-to-glass 41 ms
//    (worst 57 ms), round trip 0.8 ms, skipped 2"
// Parts without a measurement are left out: glass-to-glass needs pictures that carry
// the stand-in simulator's frame stamp and show a new drawing (see StampLatency),
// the round trip a ping that came back, and
// "skipped" counts messages that could not be used.
class StreamStatistics {
  public:
    // The figures of one period, as a panel shows them.
    struct Period {
        double seconds = 0;
        int framesReceived = 0;
        int framesDecoded = 0;
        std::size_t bytes = 0;
        int skipped = 0;
        Spread decode;
        Spread glassToGlass;  // to the decoded picture
        std::optional<double> roundTrip;
    };

    void received(std::size_t bytes) { bytes_ += bytes; }
    void frameReceived(std::size_t bytes) {
        ++received_;
        bytes_ += bytes;
    }
    void decoded(double decodeMilliseconds, std::optional<double> latencyMilliseconds);
    void skipped() { ++skipped_; }
    void roundTrip(double milliseconds) { roundTrip_ = milliseconds; }

    // The figures of a period of that length; starts the next period. The round
    // trip carries over: it is the latest one measured.
    Period take(std::chrono::duration<double> period);
    static std::string line(const Period& period);
    std::string line(std::chrono::duration<double> period) { return line(take(period)); }

  private:
    int received_ = 0;
    int frames_ = 0;
    std::size_t bytes_ = 0;
    int skipped_ = 0;
    Spread decode_;
    Spread latency_;
    std::optional<double> roundTrip_;
};

}  // namespace kestrow::client
