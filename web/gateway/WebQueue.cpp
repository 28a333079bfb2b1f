/*
 * One thread runs the io_context, so handlers run one at a time. The mutex guards stopped_, which
 * post and sync check before they touch io_.
 */
#include "web/gateway/WebQueue.h"

#include <pthread.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include <cassert>
#include <future>

namespace kestrow::web {

WebQueue::WebQueue() : io_(std::make_unique<boost::asio::io_context>(1)) {
    thread_ = std::thread([io = io_.get()] {
        ::pthread_setname_np(::pthread_self(), "web");
        // Without the guard, run() would return as soon as no work was pending.
        auto work = boost::asio::make_work_guard(*io);
        io->run();
    });
}

WebQueue::~WebQueue() {
    stop();
}

bool WebQueue::isCurrent() const {
    return io_ && io_->get_executor().running_in_this_thread();
}

void WebQueue::assertCurrent() const {
    assert(isCurrent());
}

void WebQueue::post(std::function<void()> work) {
    // Held across the post so that stop can't destroy io_ between the check and its use.
    std::lock_guard lock(mutex_);
    if (!stopped_) boost::asio::post(*io_, std::move(work));
}

void WebQueue::sync(const std::function<void()>& work) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        boost::asio::post(*io_, [&] {
            work();
            done.set_value();
        });
    }
    finished.wait();
}

void WebQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
    }
    io_->stop();
    // Joined outside the lock, since a running handler may call post. io_ goes last because the
    // thread uses it through a raw pointer.
    if (thread_.joinable()) thread_.join();
    io_.reset();
}

}  // namespace kestrow::web
