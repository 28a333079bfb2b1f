#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace kestrow {
class MainQueueGate;
}

namespace kestrow::test {

// The main thread of a Qt program without Qt: work posted from any thread passes
// the same gate as QtMainQueue's and waits here until the test's own thread runs
// it. Closing drops what waits, as deleting QtMainQueue's receiver does.
class TestMainQueue {
  public:
    using Work = std::function<void()>;

    TestMainQueue();
    ~TestMainQueue();  // closes
    TestMainQueue(const TestMainQueue&) = delete;
    TestMainQueue& operator=(const TestMainQueue&) = delete;

    std::function<void(Work)> poster() const;
    // Runs posted work on the calling thread, one item at a time, until condition
    // holds (asked before each item) or the limit passes; whether it held.
    bool runUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Runs what waits now; how many items ran.
    int runWaiting();
    // How many items wait to run.
    std::size_t waiting() const;
    void close();

  private:
    struct Inbox {
        mutable std::mutex mutex;
        std::condition_variable arrived;
        std::deque<Work> work;
    };
    std::shared_ptr<Inbox> inbox_;
    std::shared_ptr<MainQueueGate> gate_;
};

}  // namespace kestrow::test
