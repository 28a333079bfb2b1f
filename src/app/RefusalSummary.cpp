#include "app/RefusalSummary.h"

#include <cstdio>

#include "app/Log.h"

namespace kestrow {

namespace {

std::string secondsText(Duration period) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::chrono::duration<double>(period).count());
    return text;
}

}  // namespace

RefusalSummary::RefusalSummary(SerialQueue& queue, Duration period)
    : queue_(queue), period_(period) {}

RefusalSummary::~RefusalSummary() {
    queue_.assertCurrent();
    periodEnd_.cancel();
    write();
}

void RefusalSummary::count() {
    queue_.assertCurrent();
    if (count_++ > 0) return;
    // Cancelled by the destructor, on this queue, before `this` goes.
    periodEnd_ = queue_.after(period_, [this] { write(); });
}

void RefusalSummary::write() {
    if (count_ == 0) return;
    log("Refused " + std::to_string(count_) + (count_ == 1 ? " connection" : " connections") +
        " in the last " + secondsText(period_) + " s");
    count_ = 0;
}

}  // namespace kestrow
