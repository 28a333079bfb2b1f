#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "streaming/ParameterSets.h"

extern "C" {
struct AVBufferPool;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
}

namespace kestrow {

// libavcodec's H.264 encoder at one video size, set up for the lowest latency it
// has: real time at 60 frames a second, no frame reordering, High profile asked for
// (libx264's ultrafast uses none of its tools, so that stream declares Constrained
// Baseline) with the level found by the encoder, 25 Mbit/s, colours labelled BT.709 (primaries and
// transfer) with the BT.601 video-range matrix that the conversion produces, and
// no key-frame interval of its own. Pictures come from the session's own pool and
// are NV12. Used on one thread at a time.
class CompressionSession {
  public:
    // Hardware encoders that take pictures from system memory, tried in this order
    // before libx264. One that fails to open is not tried again in this process.
    static const std::vector<std::string>& hardwareEncoders();

    // KESTROW_ENCODER, when set, names the only encoder to try. Throws kestrow::Error
    // ("Encoder", the library's status) when no encoder opens at this size.
    CompressionSession(int width, int height);
    ~CompressionSession();
    CompressionSession(const CompressionSession&) = delete;
    CompressionSession& operator=(const CompressionSession&) = delete;

    const std::string& name() const { return name_; }

    struct PictureDeleter {
        void operator()(AVFrame* picture) const;
    };
    using Picture = std::unique_ptr<AVFrame, PictureDeleter>;

    // An input picture from the pool; null when memory is short.
    Picture picture();

    // Hands a picture to the encoder; the library's status (0 when accepted).
    int submit(AVFrame& picture, std::int64_t pts, bool forceKeyframe);

    // One result of the encoder. status is 0 with a packet, AVERROR(EAGAIN) when no
    // packet is ready yet, or the library's failure.
    struct Received {
        int status = 0;
        std::int64_t pts = 0;
        int flags = 0;                                    // the packet's AV_PKT_FLAG_* bits
        std::optional<std::vector<std::uint8_t>> config;  // key frames, when the sets are known
        std::vector<std::uint8_t> frame;  // length-prefixed NAL units, no parameter sets
    };
    Received receive();

  private:
    struct ContextDeleter {
        void operator()(AVCodecContext* context) const;
    };
    using Context = std::unique_ptr<AVCodecContext, ContextDeleter>;

    // The library's status; on success the session uses that encoder.
    int open(const std::string& encoder, int width, int height);

    std::string name_;
    Context context_;
    AVBufferPool* pool_ = nullptr;
    AVPacket* packet_ = nullptr;
    int stride_ = 0;
    ParameterSets parameterSets_;
};

}  // namespace kestrow
