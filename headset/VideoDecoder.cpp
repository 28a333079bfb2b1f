#include "headset/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "base/BigEndian.h"
#include "headset/Picture.h"
#include "shared/Error.h"

namespace kestrow::headset {

namespace {

constexpr int sequenceParameterSet = 7;
constexpr int pictureParameterSet = 8;

// The NAL units of a length-prefixed payload; nothing when the lengths do not add
// up to the payload exactly, or a unit is empty.
std::optional<std::vector<ByteView>> units(ByteView payload) {
    std::vector<ByteView> result;
    std::size_t at = 0;
    while (at < payload.size()) {
        if (payload.size() - at < 4) return std::nullopt;
        const std::size_t length = bigEndian32(payload, at);
        at += 4;
        if (length == 0 || length > payload.size() - at) return std::nullopt;
        result.push_back(payload.subspan(at, length));
        at += length;
    }
    if (result.empty()) return std::nullopt;
    return result;
}

int typeOf(ByteView unit) {
    return unit[0] & 0x1F;
}

// The decoder configuration record of an MP4 track, which tells libavcodec to take
// samples of 4-byte length-prefixed units.
Bytes avcC(ByteView sps, ByteView pps) {
    Bytes record = {1, sps[1], sps[2], sps[3], 0xFF /* 4-byte lengths */, 0xE1 /* one SPS */};
    auto append = [&](ByteView unit) {
        record.push_back(static_cast<std::uint8_t>(unit.size() >> 8));
        record.push_back(static_cast<std::uint8_t>(unit.size()));
        record.insert(record.end(), unit.begin(), unit.end());
    };
    append(sps);
    record.push_back(1);  // one PPS
    append(pps);
    return record;
}

std::string libraryError(int status) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof text);
    return text;
}

const AVCodec* h264() {
    return avcodec_find_decoder(AV_CODEC_ID_H264);
}

struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

}  // namespace

VideoDecoder::VideoDecoder() {
    if (!h264()) throw Error("Decoder", 0, "This machine's libavcodec has no H.264 decoder.");
}

VideoDecoder::~VideoDecoder() {
    avcodec_free_context(&context_);
}

std::optional<std::string> VideoDecoder::configure(ByteView config) {
    auto sets = units(config);
    if (!sets || sets->size() != 2 || typeOf((*sets)[0]) != sequenceParameterSet ||
        (*sets)[0].size() < 4 || typeOf((*sets)[1]) != pictureParameterSet ||
        (*sets)[0].size() > 0xFFFF || (*sets)[1].size() > 0xFFFF) {
        return "a config without both parameter sets";
    }
    if (context_ && std::ranges::equal(config, parameterSets_)) return std::nullopt;

    const Bytes record = avcC((*sets)[0], (*sets)[1]);
    AVCodecContext* context = avcodec_alloc_context3(h264());
    if (!context) return "no memory for a video decoder";
    // One thread and no delay: each frame is shown as soon as it arrives.
    context->thread_count = 1;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // A peer's parameter sets may claim any size: refuse absurd ones before the
    // decoder allocates pictures of it.
    context->max_pixels = largestPicture;
    context->extradata =
        static_cast<std::uint8_t*>(av_mallocz(record.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (context->extradata) {
        std::memcpy(context->extradata, record.data(), record.size());
        context->extradata_size = static_cast<int>(record.size());
    }
    const int status =
        context->extradata ? avcodec_open2(context, h264(), nullptr) : AVERROR(ENOMEM);
    if (status < 0) {
        avcodec_free_context(&context);
        return "a config the video decoder refused (" + libraryError(status) + ")";
    }
    avcodec_free_context(&context_);
    context_ = context;
    parameterSets_.assign(config.begin(), config.end());
    return std::nullopt;
}

VideoDecoder::Result VideoDecoder::decode(ByteView frame) {
    if (!context_) return {nullptr, "a frame before any config"};
    if (!units(frame)) return {nullptr, "a frame whose unit lengths do not add up"};

    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!packet || av_new_packet(packet.get(), static_cast<int>(frame.size())) < 0) {
        return {nullptr, "no memory for a frame"};
    }
    std::memcpy(packet->data, frame.data(), frame.size());
    if (int status = avcodec_send_packet(context_, packet.get()); status < 0) {
        return {nullptr, "a frame the video decoder refused (" + libraryError(status) + ")"};
    }
    std::unique_ptr<AVFrame, FrameDeleter> decoded(av_frame_alloc());
    if (!decoded) return {nullptr, "no memory for a picture"};
    const int status = avcodec_receive_frame(context_, decoded.get());
    if (status == AVERROR(EAGAIN)) return {};
    if (status < 0)
        return {nullptr,
                "a frame the video decoder could not decode (" + libraryError(status) + ")"};
    if (decoded->decode_error_flags != 0 || (decoded->flags & AV_FRAME_FLAG_CORRUPT) != 0) {
        return {nullptr, "a frame that decoded with errors"};
    }
    if (!Picture::isSupported(*decoded)) {
        const char* format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(decoded->format));
        return {nullptr, std::string("a picture in a format this stand-in cannot show (") +
                             (format ? format : "?") + ")"};
    }
    return {std::make_shared<const Picture>(decoded.release()), std::nullopt};
}

}  // namespace kestrow::headset
