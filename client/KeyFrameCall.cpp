#include "client/KeyFrameCall.h"

#include "base/Weak.h"

namespace kestrow::client {

KeyFrameCall::KeyFrameCall(SerialQueue& queue, SessionSetup setup, std::chrono::milliseconds limit)
    : queue_(queue), setup_(std::move(setup)), limit_(limit) {
    // Its own waits and failures are nobody's news: the stream beside it says what matters.
    setup_.remark = nullptr;
    setup_.verbose = false;
}

void KeyFrameCall::start() {
    queue_.assertCurrent();
    auto self = shared_from_this();
    session_ = std::make_shared<Session>(
        queue_, setup_,
        Session::Handlers{
            .ready = nullptr,
            .message = weakly(self,
                              [](KeyFrameCall& call, Kind kind, const Bytes&) {
                                  if (kind == Kind::config) call.close();
                              }),
            .ended = weakly(self, [](KeyFrameCall& call, const Ending&) { call.done_ = true; }),
        });
    limitTimer_ = queue_.after(limit_, weakly(self, [](KeyFrameCall& call) { call.close(); }));
    session_->start();
}

void KeyFrameCall::close() {
    queue_.assertCurrent();
    done_ = true;
    limitTimer_.cancel();
    if (session_) session_->close();
}

}  // namespace kestrow::client
