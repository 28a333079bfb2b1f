#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/StreamReceiver.h"
#include "viewer/StreamRecording.h"

namespace kestrow::viewer {

// The features both ends named that change what a stream window does.
struct FeaturesInUse {
    bool keys = false;       // typing
    bool touches = false;    // the pinch's two contacts
    bool clipboard = false;  // the pasteboard both ways
    bool media = false;      // dropped files and links
};

// The viewer's end of one stream: the headset's stream receiver, with what it
// reports worded for the window. Everything runs on the queue given; the handlers
// too, and the owner moves what it needs to its own thread.
class StreamClient {
  public:
    using Picture = client::Picture;
    using Settings = client::StreamReceiver::Settings;

    struct Handlers {
        std::function<void()> ready;
        std::function<void(const Hello&)> hello;
        std::function<void(std::shared_ptr<const Picture>)> picture;
        std::function<void(const std::string&)> problem;  // "Skipped a frame before any config."
        std::function<void(float)> hinge;
        std::function<void(const client::StreamStatistics::Period&)> statistics;
        std::function<void(const client::Ending&)> ended;  // once, unless the owner closed it
        std::function<void(const FeaturesInUse&)> features = nullptr;  // just before ready
        std::function<void(const std::string&)> refused = nullptr;     // what the host did not do
        std::function<void(const std::string&)> clipboard = nullptr;   // the device's pasteboard
        std::function<void(const std::filesystem::path&)> recordingStarted = nullptr;
        std::function<void(const StreamRecording::Summary&)> recorded = nullptr;
    };

    // What the viewer names in its version: it is a viewer, and types, pinches,
    // shares the clipboard and drops files and links.
    static std::vector<std::string> spokenFeatures();

    StreamClient(SerialQueue& queue, client::SessionSetup setup, Settings settings,
                 Handlers handlers);

    void start();
    void send(Kind kind, const Bytes& payload);
    // Records the stream into the file from its next key frame (see StreamRecording)
    // until stopped or the stream ends; the file that began and the summary come
    // through the handlers.
    void record(const std::filesystem::path& file);
    void stopRecording();
    // Ends the connection; `ended` is not called. A recording still running is
    // finished, and where it is goes to standard error.
    void close();

  private:
    StreamClient(SerialQueue& queue, client::SessionSetup setup, Settings settings,
                 Handlers handlers, std::shared_ptr<std::weak_ptr<client::StreamReceiver>> made);

    std::shared_ptr<StreamRecording> recording_;
    std::shared_ptr<client::StreamReceiver> receiver_;
};

}  // namespace kestrow::viewer
