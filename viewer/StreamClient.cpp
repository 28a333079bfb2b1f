#include "viewer/StreamClient.h"

namespace kestrow::viewer {

namespace {

// The receiver's report of a skipped message, as the window notes it.
std::function<void(const std::string&)> skippedNote(std::function<void(const std::string&)> note) {
    if (!note) return nullptr;
    return [note = std::move(note)](const std::string& what) { note("Skipped " + what + "."); };
}

}  // namespace

StreamClient::StreamClient(SerialQueue& queue, client::SessionSetup setup, Settings settings,
                           Handlers handlers)
    : receiver_(std::make_shared<client::StreamReceiver>(
          queue, std::move(setup), settings,
          client::StreamReceiver::Handlers{.ready = std::move(handlers.ready),
                                           .hello = std::move(handlers.hello),
                                           .picture = std::move(handlers.picture),
                                           .hinge = std::move(handlers.hinge),
                                           .problem = skippedNote(std::move(handlers.problem)),
                                           .statistics = nullptr,
                                           .figures = std::move(handlers.statistics),
                                           .confirmed = nullptr,
                                           .ended = std::move(handlers.ended)})) {}

void StreamClient::start() {
    receiver_->start();
}

void StreamClient::send(Kind kind, const Bytes& payload) {
    receiver_->send(kind, payload);
}

void StreamClient::close() {
    receiver_->close();
}

}  // namespace kestrow::viewer
