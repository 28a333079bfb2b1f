#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "streaming/EncodedSink.h"
#include "streaming/PictureSink.h"

namespace kestrow {

class EncoderBackend;
class SerialQueue;
class ScreenPicture;

// How an Encoder is made; the defaults are the product's. (Outside Encoder so that
// create() can take it with its defaults.)
struct EncoderSettings {
    // Fault injection at the library boundary, for tests: when set, it is asked
    // before each submission and a status other than 0 is taken as the library's
    // refusal of that frame, which then never reaches the library. Real encoders
    // refuse only frames this Encoder never makes (wrong format or geometry).
    std::function<int()> submissionStatus = {};
    // The library, opened on the "encoder" queue; EncoderBackend::open when unset.
    std::function<std::unique_ptr<EncoderBackend>(int width, int height)> openBackend = {};
};

// Turns screen pictures into the H.264 stream the headset plays, with the least
// latency the machine's encoders offer. The owner calls encode() on its queue; the
// picture is converted and handed to the encoder library (an EncoderBackend) on the
// Encoder's own "encoder" queue; every encoded frame goes to the sink on the
// owner's queue, in order. A picture of another size is stretched to fill the
// video, except that a side one pixel longer (an odd screen side the video rounds
// down to even) just leaves its last pixel out. Frames in flight keep their Encoder
// alive until their result has been delivered, so the owner may drop its reference
// at any time (it should ignore frames of an Encoder that is no longer its current
// one).
class Encoder final : public PictureSink, public std::enable_shared_from_this<Encoder> {
  public:
    using Payload = EncodedSink::Payload;
    using Settings = EncoderSettings;

    // width and height: positive even numbers. Opens the backend (EncoderBackend::open
    // unless settings name another) and logs which encoder it uses. Throws
    // kestrow::Error ("Encoder", the library's status) when no encoder opens.
    static std::shared_ptr<Encoder> create(int width, int height,
                                           std::shared_ptr<SerialQueue> queue,
                                           std::weak_ptr<EncodedSink> sink, Settings settings = {});
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    const std::string& encoderName() const { return encoderName_; }

    // On the owner's queue, as PictureSink says.
    void encode(std::shared_ptr<const ScreenPicture> picture, bool forceKeyframe) override;
    int inFlight() const override { return inFlight_; }
    double slowest() const override { return slowest_; }
    void resetSlowest() override { slowest_ = 0; }

  private:
    using Clock = std::chrono::steady_clock;
    struct Submitted {
        std::int64_t sequence;
        Clock::time_point start;
    };

    Encoder(std::shared_ptr<SerialQueue> queue, std::weak_ptr<EncodedSink> sink, Settings settings,
            std::unique_ptr<EncoderBackend> backend, std::unique_ptr<SerialQueue> work);

    // On the "encoder" queue.
    void submit(const ScreenPicture& screen, bool forceKeyframe, Clock::time_point start);
    void collect();
    void drop(int status, int flags);
    // Hops to the owner's queue; a finish without a frame only updates the counters.
    void finish(Clock::time_point start, std::optional<Payload> config,
                std::optional<Payload> frame);

    const std::shared_ptr<SerialQueue> queue_;
    const std::weak_ptr<EncodedSink> sink_;
    const Settings settings_;
    const std::string encoderName_;

    // Touched on the "encoder" queue only.
    std::unique_ptr<EncoderBackend> backend_;
    std::deque<Submitted> submitted_;  // in the library, oldest first
    std::int64_t nextSequence_ = 0;

    // Set on the owner's queue by the first frame; read by the warm-up, which holds
    // no reference to the encoder.
    const std::shared_ptr<std::atomic<bool>> frameWaits_ =
        std::make_shared<std::atomic<bool>>(false);

    // Touched on the owner's queue only.
    int inFlight_ = 0;
    double slowest_ = 0;

    // Last, so that it stops before the state its work uses goes away.
    std::unique_ptr<SerialQueue> work_;
};

}  // namespace kestrow
