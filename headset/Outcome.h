#pragma once

#include <atomic>
#include <functional>

namespace kestrow::headset {

// How the process ends: the first finish() decides the exit status, and the main
// thread waits for it. Ctrl-C or SIGTERM asks the work to stop in order; a second
// one ends the wait at once with status 130.
class Outcome {
  public:
    Outcome();
    ~Outcome();
    Outcome(const Outcome&) = delete;
    Outcome& operator=(const Outcome&) = delete;

    // From any thread; only the first call counts.
    void finish(int status);

    // Blocks until finish(). At the first termination signal it calls stop (on this
    // thread), which should lead to finish() soon.
    int wait(const std::function<void()>& stop);

  private:
    int event_ = -1;
    std::atomic<bool> finished_{false};
    std::atomic<int> status_{0};
};

}  // namespace kestrow::headset
