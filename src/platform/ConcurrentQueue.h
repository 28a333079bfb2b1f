#pragma once

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <string>

namespace kestrow {

// A pool for blocking work that may run side by side ("simctl": tool runs).
// Completions hop back to their owner's SerialQueue themselves.
class ConcurrentQueue {
public:
    ConcurrentQueue(std::string label, std::size_t threads);
    ~ConcurrentQueue();

    ConcurrentQueue(const ConcurrentQueue&) = delete;
    ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

    const std::string& label() const { return label_; }

    template <class F>
    void post(F&& work) {
        asio::post(pool_, std::forward<F>(work));
    }

private:
    std::string label_;
    asio::thread_pool pool_;
};

}  // namespace kestrow
