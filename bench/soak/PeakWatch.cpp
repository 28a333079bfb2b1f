/*
 * Samples the processes from a background thread and keeps running maxima under a mutex; each
 * query takes a sample of its own first, so the present moment counts too.
 */
#include "PeakWatch.h"

#include <algorithm>
#include <chrono>

namespace kestrow::bench {

PeakWatch::PeakWatch(std::vector<pid_t> pids) : pids_(std::move(pids)) {
    look();
    thread_ = std::thread([this] {
        while (!stopping_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            look();
        }
    });
}

PeakWatch::~PeakWatch() {
    stopping_ = true;
    thread_.join();
}

void PeakWatch::look() {
    for (pid_t pid : pids_) {
        const Figures now = figuresOf(pid);
        std::lock_guard lock(mutex_);
        Figures& peak = peaks_[pid];
        peak.descriptors = std::max(peak.descriptors, now.descriptors);
        peak.megabytes = std::max(peak.megabytes, now.megabytes);
        peak.shared = std::max(peak.shared, now.shared);
        // Tracked apart because the two peaks may come at different times: 100 MB with 40 shared,
        // then 90 with 10, leaves peaks of 100 and 40, yet the rest peaked at 80, not 60.
        double& besidesShared = peaksBesidesShared_[pid];
        besidesShared = std::max(besidesShared, now.megabytes - now.shared);
    }
}

Figures PeakWatch::peak(pid_t pid) {
    look();
    std::lock_guard lock(mutex_);
    return peaks_[pid];
}

double PeakWatch::peakBesidesShared(pid_t pid) {
    look();
    std::lock_guard lock(mutex_);
    return peaksBesidesShared_[pid];
}

}  // namespace kestrow::bench
