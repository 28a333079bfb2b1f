#pragma once

#include <sys/types.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "ProcessFigures.h"

namespace kestrow::bench {

// The highest descriptor count and resident memory (all of it, its shared part,
// and the rest) of some processes while the object lives, each looked at every
// 10 ms on a thread of its own.
class PeakWatch {
  public:
    explicit PeakWatch(std::vector<pid_t> pids);
    ~PeakWatch();
    PeakWatch(const PeakWatch&) = delete;
    PeakWatch& operator=(const PeakWatch&) = delete;

    // Each figure at its own highest so far.
    Figures peak(pid_t pid);
    // The highest resident memory besides shared memory so far, in MB.
    double peakBesidesShared(pid_t pid);

  private:
    void look();

    std::vector<pid_t> pids_;
    std::mutex mutex_;
    std::map<pid_t, Figures> peaks_;
    std::map<pid_t, double> peaksBesidesShared_;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

}  // namespace kestrow::bench
