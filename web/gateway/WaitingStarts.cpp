/*
 * Counts waiting connections by address and in all; each enter() that returned true needs one
 * leave() with the same address.
 */
#include "web/gateway/WaitingStarts.h"

namespace kestrow::web {

bool WaitingStarts::enter(const std::string& address) {
    std::size_t& fromAddress = byAddress_[address];
    if (fromAddress >= perAddress || all_ >= inAll) {
        // The lookup made a zero entry for a new address; a refusal must not leave it behind.
        if (fromAddress == 0) byAddress_.erase(address);
        return false;
    }
    ++fromAddress;
    ++all_;
    return true;
}

void WaitingStarts::leave(const std::string& address) {
    const auto entry = byAddress_.find(address);
    if (entry == byAddress_.end()) return;
    --all_;
    if (--entry->second == 0) byAddress_.erase(entry);
}

}  // namespace kestrow::web
