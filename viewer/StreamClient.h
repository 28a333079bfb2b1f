#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/StreamReceiver.h"

namespace kestrow::viewer {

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
    };

    StreamClient(SerialQueue& queue, client::SessionSetup setup, Settings settings,
                 Handlers handlers);

    void start();
    void send(Kind kind, const Bytes& payload);
    // Ends the connection; `ended` is not called.
    void close();

  private:
    std::shared_ptr<client::StreamReceiver> receiver_;
};

}  // namespace kestrow::viewer
