#pragma once

#include <chrono>
#include <memory>

#include "base/SerialQueue.h"
#include "client/Session.h"

namespace kestrow::client {

// Asks a streaming host for a key frame the one way its protocol has: a viewer
// that joins is owed one at once, and the host sends that key frame to every
// viewer, so the stream beside it gets it too. It joins as a viewer and leaves as
// soon as its own config arrives, or after the limit. Everything runs on the queue
// given; a connection that fails just ends.
class KeyFrameCall : public std::enable_shared_from_this<KeyFrameCall> {
  public:
    KeyFrameCall(SerialQueue& queue, SessionSetup setup,
                 std::chrono::milliseconds limit = std::chrono::seconds(10));
    KeyFrameCall(const KeyFrameCall&) = delete;
    KeyFrameCall& operator=(const KeyFrameCall&) = delete;

    void start();
    void close();
    // Whether it has left (the key frame made, a failure, the limit, or close()).
    bool done() const { return done_; }

  private:
    SerialQueue& queue_;
    SessionSetup setup_;
    std::chrono::milliseconds limit_;
    std::shared_ptr<Session> session_;
    Timer limitTimer_;
    bool done_ = false;
};

}  // namespace kestrow::client
