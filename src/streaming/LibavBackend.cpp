#include "streaming/LibavBackend.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <utility>

#include "streaming/CompressionSession.h"
#include "streaming/PixelTransfer.h"

namespace kestrow {

namespace {

// The warm-up's frames take the library's first timestamps; a frame's sequence
// number is its timestamp less these, so that the warm-up's packets, should the
// library hand them out late, come out below 0.
constexpr int kWarmUpFrames = 3;

}  // namespace

LibavBackend::LibavBackend(int width, int height)
    : height_(height),
      session_(std::make_unique<CompressionSession>(width, height)),
      transfer_(std::make_unique<PixelTransfer>(width, height)) {}

LibavBackend::~LibavBackend() = default;

const std::string& LibavBackend::name() const {
    return session_->name();
}

// An encoder's first frames cost many times later ones (libx264 sets up its
// threads, tables and picture buffers then: about 57 ms for the first at phone
// size): a key frame and two delta frames of a blank picture, encoded and thrown
// away now, spare the first headset that wait. A headset that is already waiting
// gains nothing from the frames still to come: its picture goes first.
void LibavBackend::warmUp(const std::atomic<bool>& frameWaits) {
    for (int i = 0; i < kWarmUpFrames && !frameWaits.load(std::memory_order_relaxed); ++i) {
        auto picture = session_->picture();  // a fresh one: the encoder may still hold the last
        if (!picture) return;
        // Each a little brighter than the last, so that no frame repeats the one before.
        std::fill_n(picture->data[0], static_cast<std::size_t>(picture->linesize[0]) * height_,
                    16 + i);
        std::fill_n(picture->data[1],
                    static_cast<std::size_t>(picture->linesize[1]) * (height_ / 2), 128);
        if (session_->submit(*picture, i, i == 0) != 0) return;
        while (session_->receive().status == 0) {
        }
    }
}

EncoderBackend::Submitted LibavBackend::submit(const ScreenPicture& screen, std::int64_t sequence,
                                               bool forceKeyframe) {
    auto picture = session_->picture();
    if (!picture || !transfer_->copy(screen, picture->data[0], picture->linesize[0],
                                     picture->data[1], picture->linesize[1])) {
        return {Submission::notCopied};
    }
    if (int status = session_->submit(*picture, sequence + kWarmUpFrames, forceKeyframe);
        status != 0) {
        return {Submission::refused, status};
    }
    return {};
}

EncoderBackend::Received LibavBackend::receive() {
    auto received = session_->receive();
    if (received.status == AVERROR(EAGAIN)) return {};
    if (received.status != 0) return {.kind = Received::Kind::failed, .status = received.status};
    return {.kind = Received::Kind::packet,
            .sequence = received.pts - kWarmUpFrames,
            .flags = received.flags,
            .damaged = (received.flags & (AV_PKT_FLAG_CORRUPT | AV_PKT_FLAG_DISCARD)) != 0,
            .config = std::move(received.config),
            .frame = std::move(received.frame)};
}

}  // namespace kestrow
