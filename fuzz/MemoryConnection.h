#pragma once

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "shared/Connection.h"

namespace kestrow::fuzz {

// A connection whose peer sends fixed bytes and then finishes sending. Like the
// network, it completes every operation later on its queue, never inside the
// call; what the owner sends is kept for the caller to compare.
class MemoryConnection : public Connection, public std::enable_shared_from_this<MemoryConnection> {
  public:
    explicit MemoryConnection(ByteView incoming) : incoming_(incoming) {}

    Bytes sent;  // every message sent, in order

    void setStateHandler(StateHandler handler) override { handler_ = std::move(handler); }

    void start(SerialQueue& queue) override {
        queue_ = &queue;
        report(State::preparing);
        report(State::ready);
    }

    // The asked length while the peer's bytes last; then what is left with an
    // error, as a stream reset in the middle of a message gives.
    void receive(std::size_t length, ReceiveHandler handler) override {
        const std::size_t count = std::min(length, incoming_.size() - offset_);
        Bytes bytes(incoming_.begin() + static_cast<std::ptrdiff_t>(offset_),
                    incoming_.begin() + static_cast<std::ptrdiff_t>(offset_ + count));
        offset_ += count;
        std::optional<NetworkError> error;
        if (count > 0 && count < length) error = NetworkError::posix(ECONNRESET);
        queue_->post([handler = std::move(handler), bytes = std::move(bytes), error]() mutable {
            handler(std::move(bytes), error);
        });
    }

    void send(Message message, SendHandler handler) override {
        sent.insert(sent.end(), message.header.begin(), message.header.end());
        sent.insert(sent.end(), message.payload.begin(), message.payload.end());
        queue_->post([handler = std::move(handler), spare = std::move(message.spare)]() mutable {
            handler(std::move(spare), std::nullopt);
        });
    }

    void cancel() override {
        if (cancelled_) return;
        cancelled_ = true;
        report(State::cancelled);
    }

    std::optional<NetworkPath> currentPath() const override { return std::nullopt; }
    std::string remoteEndpoint() const override { return "memory"; }

    std::size_t consumed() const { return offset_; }

  private:
    void report(State state) {
        queue_->post([weak = weak_from_this(), state] {
            auto self = weak.lock();
            if (!self) return;
            if (auto handler = self->handler_) handler(state, std::nullopt);
        });
    }

    ByteView incoming_;
    std::size_t offset_ = 0;
    SerialQueue* queue_ = nullptr;
    StateHandler handler_;
    bool cancelled_ = false;
};

}  // namespace kestrow::fuzz
