/*
 * Keeps a time-ordered queue of counted starts and works out from it how long a new one must wait.
 * admit drops expired entries, asks waitBefore and, on a zero wait, appends an entry that
 * succeeded may later remove.
 */
#include "web/crypto/PairingThrottle.h"

#include <algorithm>
#include <iterator>

namespace kestrow::web {

void PairingThrottle::forget(Clock::time_point now) {
    while (!failures_.empty() && now - failures_.front().at >= window) failures_.pop_front();
}

PairingThrottle::Clock::duration PairingThrottle::waitBefore(const std::string& address,
                                                             Clock::time_point now) const {
    Clock::duration wait{};
    // With a full table the front entry must expire first: if it was made at second 10 and now is
    // 50, the wait is 10 + 60 - 50 = 20 seconds.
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

PairingThrottle::Clock::duration PairingThrottle::admit(const std::string& address,
                                                        Clock::time_point now) {
    // Expired entries go first; left in, they could still fill the table or count towards the
    // address's five.
    forget(now);
    const Clock::duration wait = waitBefore(address, now);
    if (wait > Clock::duration::zero()) return wait;
    // Admitted: fewer than inAll are held, so the table stays within its bound.
    failures_.push_back({address, now});
    return Clock::duration::zero();
}

void PairingThrottle::succeeded(const std::string& address, Clock::time_point admittedAt) {
    const auto failure = std::find_if(failures_.rbegin(), failures_.rend(), [&](const Failure& f) {
        return f.at == admittedAt && f.address == address;
    });
    // A reverse iterator's base points one past its element, so the next one's base is the element
    // itself. One entry is erased even if several match.
    if (failure != failures_.rend()) failures_.erase(std::next(failure).base());
}

}  // namespace kestrow::web
