#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "client/Spread.h"

namespace kestrow::viewer {

// What a stream window did with the pictures in one statistics period, and the
// line that says it:
//   "drawn 60 fps, draw 1.2 ms (worst 2.0 ms), to the screen 24 ms (worst 31 ms), replaced 2"
// "to the screen" is glass to glass up to the swap that showed the picture, and
// needs the stand-in simulator's frame stamp on a new drawing (see StampLatency);
// without one the period says nothing of it. "replaced" counts pictures a newer
// one replaced before they were drawn. On the window's thread.
class DrawStatistics {
  public:
    struct Period {
        double seconds = 0;
        client::Spread draw;          // each drawn picture's draw time
        client::Spread glassToGlass;  // to the screen
        int replaced = 0;
    };

    void replaced() { ++replaced_; }
    void drawn(double milliseconds) { draw_.add(milliseconds); }
    void onScreen(std::optional<double> glassToGlassMilliseconds);

    // The figures of a period of that length; starts the next period.
    Period take(std::chrono::duration<double> period);
    static std::string line(const Period& period);

  private:
    client::Spread draw_;
    client::Spread glassToGlass_;
    int replaced_ = 0;
};

}  // namespace kestrow::viewer
