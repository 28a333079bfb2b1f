#include "viewer/StreamClient.h"

#include <iostream>

#include "shared/Features.h"

namespace kestrow::viewer {

namespace {

// The receiver's report of a skipped message, as the window notes it.
std::function<void(const std::string&)> skippedNote(std::function<void(const std::string&)> note) {
    if (!note) return nullptr;
    return [note = std::move(note)](const std::string& what) { note("Skipped " + what + "."); };
}

// The ready handler, told first which features are in use; the receiver is
// known once it is made.
std::function<void()> readyWithFeatures(
    std::shared_ptr<std::weak_ptr<client::StreamReceiver>> receiver, std::function<void()> ready,
    std::function<void(const FeaturesInUse&)> features) {
    if (!features) return ready;
    return
        [receiver = std::move(receiver), ready = std::move(ready), features = std::move(features)] {
            if (auto held = receiver->lock()) {
                features({.keys = held->uses(feature::keys),
                          .touches = held->uses(feature::touches),
                          .clipboard = held->uses(feature::clipboard),
                          .media = held->uses(feature::media)});
            }
            if (ready) ready();
        };
}

}  // namespace

std::vector<std::string> StreamClient::spokenFeatures() {
    return {std::string(feature::viewers), std::string(feature::keys),
            std::string(feature::touches), std::string(feature::clipboard),
            std::string(feature::media)};
}

StreamClient::StreamClient(SerialQueue& queue, client::SessionSetup setup, Settings settings,
                           Handlers handlers)
    : StreamClient(queue, std::move(setup), settings, std::move(handlers),
                   std::make_shared<std::weak_ptr<client::StreamReceiver>>()) {}

StreamClient::StreamClient(SerialQueue& queue, client::SessionSetup setup, Settings settings,
                           Handlers handlers,
                           std::shared_ptr<std::weak_ptr<client::StreamReceiver>> made)
    : recording_(std::make_shared<StreamRecording>(
          queue, setup,
          StreamRecording::Handlers{.started = std::move(handlers.recordingStarted),
                                    .stopped = std::move(handlers.recorded)})),
      receiver_(std::make_shared<client::StreamReceiver>(
          queue, std::move(setup), settings,
          client::StreamReceiver::Handlers{
              .ready =
                  readyWithFeatures(made, std::move(handlers.ready), std::move(handlers.features)),
              .hello = std::move(handlers.hello),
              .picture = std::move(handlers.picture),
              .hinge = std::move(handlers.hinge),
              .problem = skippedNote(std::move(handlers.problem)),
              .statistics = nullptr,
              .figures = std::move(handlers.statistics),
              .refused = std::move(handlers.refused),
              .clipboard = std::move(handlers.clipboard),
              .confirmed = nullptr,
              // A recording ends with its stream, not a minute later when it is stopped.
              .ended =
                  [recording = recording_,
                   ended = std::move(handlers.ended)](const client::Ending& ending) {
                      recording->stop();
                      if (ended) ended(ending);
                  },
              .video = [recording = recording_](
                           Kind kind, ByteView payload) { recording->video(kind, payload); }})) {
    *made = receiver_;
}

void StreamClient::start() {
    receiver_->start();
}

void StreamClient::send(Kind kind, const Bytes& payload) {
    receiver_->send(kind, payload);
}

void StreamClient::record(const std::filesystem::path& file) {
    recording_->start(file);
}

void StreamClient::stopRecording() {
    recording_->stop();
}

void StreamClient::close() {
    receiver_->close();
    if (auto summary = recording_->finish())
        std::cerr << StreamRecording::told(*summary) << std::endl;
}

}  // namespace kestrow::viewer
