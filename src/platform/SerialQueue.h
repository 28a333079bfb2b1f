#pragma once

#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

#include "platform/Timer.h"

namespace kestrow {

using Duration = std::chrono::steady_clock::duration;

// One io_context run by one dedicated thread named after the label ("hub",
// "host", "tools", "encoder"). Work posted to it runs in order, one item at a
// time. Sockets and timers of the queue's owner live on context(), so their
// completions arrive on this thread. Destroying the queue stops it; work not yet
// started is dropped. It may be destroyed from its own thread (the last owner
// released inside a callback): the thread then finishes on its own.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    asio::io_context& context() { return *io_; }

    // True when called from this queue's thread.
    bool isCurrent() const;

    template <class F>
    void post(F&& work) {
        asio::post(*io_, std::forward<F>(work));
    }

    Timer after(Duration delay, std::function<void()> callback);
    Timer every(Duration first, Duration period, std::function<void()> callback);

    // Runs work on the queue and waits for its result. Never call it from the
    // queue's own thread; exceptions thrown by work are rethrown to the caller.
    template <class F>
    auto sync(F work) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        // Shared with the posted item: if the queue drops it unrun, get() throws
        // broken_promise instead of waiting forever.
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(work));
        auto result = task->get_future();
        post([task] { (*task)(); });
        return result.get();
    }

private:
    Timer schedule(Duration first, std::optional<Duration> period, std::function<void()> callback);

    std::string label_;
    std::shared_ptr<asio::io_context> io_;
    std::thread thread_;
};

}  // namespace kestrow
