#include "viewer/StreamClient.h"

#include <iostream>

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
    : recording_(std::make_shared<StreamRecording>(
          queue, setup,
          StreamRecording::Handlers{.started = std::move(handlers.recordingStarted),
                                    .stopped = std::move(handlers.recorded)})),
      receiver_(std::make_shared<client::StreamReceiver>(
          queue, std::move(setup), settings,
          client::StreamReceiver::Handlers{
              .ready = std::move(handlers.ready),
              .hello = std::move(handlers.hello),
              .picture = std::move(handlers.picture),
              .hinge = std::move(handlers.hinge),
              .problem = skippedNote(std::move(handlers.problem)),
              .statistics = std::move(handlers.statistics),
              .confirmed = nullptr,
              // A recording ends with its stream, not a minute later when it is stopped.
              .ended =
                  [recording = recording_,
                   ended = std::move(handlers.ended)](const client::Ending& ending) {
                      recording->stop();
                      if (ended) ended(ending);
                  },
              .video = [recording = recording_](
                           Kind kind, ByteView payload) { recording->video(kind, payload); }})) {}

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
