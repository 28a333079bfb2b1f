#pragma once

#include <algorithm>
#include <chrono>

namespace kestrow::viewer {

// The waits before each retry of a lost hub: 1 s, doubling up to 16 s, and from
// 1 s again once a connection has listed the hub's simulators.
class ReconnectBackoff {
  public:
    static constexpr std::chrono::milliseconds first{1000};
    static constexpr std::chrono::milliseconds longest{16000};

    std::chrono::milliseconds next() {
        const auto wait = next_;
        next_ = std::min(next_ * 2, longest);
        return wait;
    }
    void reset() { next_ = first; }

  private:
    std::chrono::milliseconds next_ = first;
};

}  // namespace kestrow::viewer
