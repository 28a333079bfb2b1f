#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace kestrow::web {

// The connections whose start waits for the throttle: at most 16 from one client
// address and 64 in all, so that a flood of starts cannot park descriptors and
// memory without end. The web queue's.
class WaitingStarts {
  public:
    static constexpr std::size_t perAddress = 16;
    static constexpr std::size_t inAll = 64;

    // Whether one more from address may wait; counts it when so.
    bool enter(const std::string& address);
    void leave(const std::string& address);

  private:
    std::map<std::string, std::size_t> byAddress_;
    std::size_t all_ = 0;
};

}  // namespace kestrow::web
