#pragma once

#include <functional>
#include <memory>

namespace kestrow {

// Handle to a callback scheduled with SerialQueue::after or SerialQueue::every.
// Copies share the same timer. cancel() guarantees the callback does not start
// afterwards: on the queue's own thread (also from inside the callback, or just as
// the timer is due) it simply marks the timer; from any other thread it also waits
// for a callback that is running at that moment to return. Cancel also releases
// the callback and its captures at once. A default-constructed handle is empty.
class Timer {
  public:
    Timer() = default;

    void cancel() const;
    bool cancelled() const;

    struct Control;  // shared with the queue's pending wait

  private:
    friend class SerialQueue;
    explicit Timer(std::shared_ptr<Control> control) : control_(std::move(control)) {}

    std::shared_ptr<Control> control_;
};

}  // namespace kestrow
