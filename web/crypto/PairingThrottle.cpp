#include "web/crypto/PairingThrottle.h"

#include <algorithm>

namespace kestrow::web {

void PairingThrottle::forget(Clock::time_point now) {
    while (!failures_.empty() && now - failures_.front().at >= window) failures_.pop_front();
}

PairingThrottle::Clock::duration PairingThrottle::waitBefore(const std::string& address,
                                                             Clock::time_point now) {
    forget(now);
    Clock::duration wait{};
    if (failures_.size() >= inAll) wait = failures_.front().at + window - now;
    // The address's fifth newest failure is the oldest of the five that hold it back.
    std::size_t seen = 0;
    for (auto failure = failures_.rbegin(); failure != failures_.rend(); ++failure) {
        if (failure->address == address && ++seen == perAddress) {
            wait = std::max(wait, failure->at + window - now);
            break;
        }
    }
    return wait;
}

void PairingThrottle::failed(const std::string& address, Clock::time_point now) {
    forget(now);
    failures_.push_back({address, now});
    if (failures_.size() > inAll) failures_.pop_front();
}

}  // namespace kestrow::web
