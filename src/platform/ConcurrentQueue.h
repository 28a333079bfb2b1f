#pragma once

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <string>
#include <type_traits>

#include "platform/ChildStop.h"

namespace kestrow {

// A pool for blocking work that may run side by side ("simctl": tool runs).
// Completions hop back to their owner's SerialQueue themselves. Destroying the
// pool ends the child processes its work runs (SIGTERM, SIGKILL a second later)
// and starts no more, so that its owner never waits for a tool to finish.
class ConcurrentQueue {
  public:
    ConcurrentQueue(std::string label, std::size_t threads);
    ~ConcurrentQueue();

    ConcurrentQueue(const ConcurrentQueue&) = delete;
    ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

    const std::string& label() const { return label_; }

    template <class F>
    void post(F&& work) {
        asio::post(pool_, [stop = &stop_, work = std::decay_t<F>(std::forward<F>(work))]() mutable {
            ChildStop::Scope scope(*stop);
            work();
        });
    }

  private:
    std::string label_;
    ChildStop stop_;  // before the pool: its work uses it until the pool has joined
    asio::thread_pool pool_;
};

}  // namespace kestrow
