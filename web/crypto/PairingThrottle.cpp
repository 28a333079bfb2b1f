#include "web/crypto/PairingThrottle.h"

#include <algorithm>
#include <iterator>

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

void PairingThrottle::withdraw(const std::string& address, Clock::time_point at) {
    const auto failure = std::find_if(failures_.rbegin(), failures_.rend(), [&](const Failure& f) {
        return f.at == at && f.address == address;
    });
    if (failure != failures_.rend()) failures_.erase(std::next(failure).base());
}

}  // namespace kestrow::web
