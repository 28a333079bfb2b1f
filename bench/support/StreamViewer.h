#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LoopbackWire.h"
#include "base/SerialQueue.h"
#include "client/VideoDecoder.h"
#include "shared/TlsSettings.h"
#include "shared/Wire.h"

namespace kestrow::bench {

// A headset on loopback watching one streaming host: it connects with the pairing
// key at once, decodes every frame as it arrives with the headset stand-in's own
// decoder, reads the device's frame stamp in each new picture and counts, all on
// a queue of its own. Readable from any thread.
class StreamViewer {
  public:
    using Clock = std::chrono::steady_clock;

    // What arrived since the viewer started, or since the last restart.
    struct Tally {
        std::uint64_t frames = 0;       // frame messages
        std::uint64_t bytes = 0;        // their payloads
        std::uint64_t pictures = 0;     // frames that decoded to a picture
        std::vector<double> latencies;  // glass-to-glass, milliseconds, one per newly drawn picture
    };

    // features: what it names in its version; none, as the headset app does.
    StreamViewer(std::uint16_t port, const PreSharedKey& key,
                 std::vector<std::string> features = {});
    StreamViewer(const StreamViewer&) = delete;
    StreamViewer& operator=(const StreamViewer&) = delete;

    Tally tally();
    // Starts a new window: returns the tally so far and clears it.
    Tally restart();
    // When the host's hello arrived (the handshake is done), waiting for it up to
    // `limit`; nothing when the connection ended first or the time ran out.
    std::optional<Clock::time_point> hello(std::chrono::milliseconds limit);
    // When the first picture was decoded, waiting for it up to `limit`; nothing
    // when the connection ended first or the time ran out.
    std::optional<Clock::time_point> firstPicture(std::chrono::milliseconds limit);
    // Milliseconds from the host's hello to the first decoded picture, waiting for
    // that picture up to `limit`; nothing when it did not come.
    std::optional<double> helloToFirstPicture(std::chrono::milliseconds limit);
    // When a `clipboard` message with this text arrived (a viewer naming the
    // clipboard feature), waiting for it up to `limit`.
    std::optional<Clock::time_point> clipboard(const std::string& text,
                                               std::chrono::milliseconds limit);

  private:
    void take(Kind kind, const Bytes& payload);

    SerialQueue queue_{"headset"};
    client::VideoDecoder decoder_;  // on the queue
    std::uint32_t lastStamp_ = 0;   // on the queue
    std::mutex mutex_;
    std::condition_variable changed_;
    Tally tally_;
    std::optional<Clock::time_point> hello_;
    std::optional<Clock::time_point> firstPicture_;
    std::vector<std::pair<std::string, Clock::time_point>> clipboards_;
    bool closed_ = false;
    LoopbackWire wire_;  // last: its handlers use the fields above
};

}  // namespace kestrow::bench
