#pragma once

#include <sys/types.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "ProcessFigures.h"

namespace kestrow::bench {

// The highest descriptor count and resident memory of some processes while the
// object lives, each looked at every 10 ms on a thread of its own.
class PeakWatch {
public:
    explicit PeakWatch(std::vector<pid_t> pids);
    ~PeakWatch();
    PeakWatch(const PeakWatch&) = delete;
    PeakWatch& operator=(const PeakWatch&) = delete;

    // Each figure at its own highest so far.
    Figures peak(pid_t pid);

private:
    void look();

    std::vector<pid_t> pids_;
    std::mutex mutex_;
    std::map<pid_t, Figures> peaks_;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

}  // namespace kestrow::bench
