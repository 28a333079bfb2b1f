#pragma once

#include <boost/asio/io_context.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kestrow::web {

// The gateway's "web" queue: Beast's io_context on one thread of its own. The
// listener, every browser's TLS, HTTP and WebSocket, the pairing and the sealing run
// there. Other queues hand it work with post, which does nothing once it stopped, so
// a relay's late answer is dropped rather than run against a gateway that is gone.
class WebQueue {
  public:
    WebQueue();
    ~WebQueue();
    WebQueue(const WebQueue&) = delete;
    WebQueue& operator=(const WebQueue&) = delete;

    boost::asio::io_context& context() { return *io_; }
    bool isCurrent() const;
    void assertCurrent() const;

    // Any thread.
    void post(std::function<void()> work);
    // Runs work there and waits for it; never from the queue itself.
    void sync(const std::function<void()>& work);
    // Stops the thread, then destroys what still waits there (connections included),
    // on the caller's thread. Later posts are dropped.
    void stop();

  private:
    std::mutex mutex_;
    bool stopped_ = false;
    std::unique_ptr<boost::asio::io_context> io_;
    std::thread thread_;
};

}  // namespace kestrow::web
