#include "client/RecordingFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/Error.h"

namespace kestrow::client {

namespace {

constexpr AVRational microseconds{1, 1000000};

std::string lowercaseExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::string avText(int status) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof text);
    return text;
}

struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

}  // namespace

bool RecordingFile::isContainer(const std::filesystem::path& file) {
    const std::string extension = lowercaseExtension(file);
    return extension == ".mkv" || extension == ".mp4";
}

RecordingFile::RecordingFile(const std::filesystem::path& file, const ConfigMessage& config,
                             int width, int height)
    : file_(file), isMatroska_(lowercaseExtension(file) == ".mkv") {
    if (!isContainer(file))
        throw Error("Recording", 0, "A recording is a .mkv or .mp4 file, not " + file.string());
    AVFormatContext* context = nullptr;
    const int made = avformat_alloc_output_context2(&context, nullptr,
                                                    isMatroska_ ? "matroska" : "mp4", nullptr);
    if (made < 0) fail("set up", made);
    context_.reset(context);
    stream_ = avformat_new_stream(context, nullptr);
    if (!stream_) fail("set up", AVERROR(ENOMEM));
    AVCodecParameters& codec = *stream_->codecpar;
    codec.codec_type = AVMEDIA_TYPE_VIDEO;
    codec.codec_id = AV_CODEC_ID_H264;
    codec.width = width;
    codec.height = height;
    const Bytes record = config.decoderRecord();
    codec.extradata =
        static_cast<std::uint8_t*>(av_mallocz(record.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!codec.extradata) fail("set up", AVERROR(ENOMEM));
    std::memcpy(codec.extradata, record.data(), record.size());
    codec.extradata_size = static_cast<int>(record.size());
    // A hint: Matroska keeps milliseconds, MP4 takes it as it is.
    stream_->time_base = microseconds;
    if (const int opened = avio_open(&context_->pb, file.c_str(), AVIO_FLAG_WRITE); opened < 0)
        fail("create", opened);
    // Every packet out to the file at once, not held in the muxer's buffers.
    context_->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    if (const int written = avformat_write_header(context_.get(), nullptr); written < 0)
        fail("write", written);
}

void RecordingFile::Muxer::operator()(AVFormatContext* context) const {
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
}

void RecordingFile::write(ByteView frame, std::int64_t start, std::int64_t length, bool isKey) {
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!packet || av_new_packet(packet.get(), static_cast<int>(frame.size())) < 0)
        fail("write", AVERROR(ENOMEM));
    std::memcpy(packet->data, frame.data(), frame.size());
    // Rounded to the container's time base, each frame still starts after the last
    // and lasts at least one tick.
    const std::int64_t pts =
        std::max(av_rescale_q(start, microseconds, stream_->time_base), lastEnd_);
    const std::int64_t end =
        std::max(av_rescale_q(start + length, microseconds, stream_->time_base), pts + 1);
    packet->pts = pts;
    packet->dts = pts;  // the stream has no reordering
    packet->duration = end - pts;
    packet->stream_index = stream_->index;
    if (isKey) packet->flags |= AV_PKT_FLAG_KEY;
    if (const int written = av_write_frame(context_.get(), packet.get()); written < 0)
        fail("write", written);
    lastEnd_ = end;
    if (isMatroska_) {
        // Ends the cluster, so that the file holds this frame whatever happens next.
        if (const int flushed = av_write_frame(context_.get(), nullptr); flushed < 0)
            fail("write", flushed);
    }
}

void RecordingFile::close() {
    const int written = av_write_trailer(context_.get());
    const int closed = avio_closep(&context_->pb);
    if (written < 0) fail("finish", written);
    if (closed < 0) fail("finish", closed);
}

void RecordingFile::fail(const std::string& doing, int status) const {
    throw Error("Recording", status,
                "Could not " + doing + " the recording " + file_.string() + ": " + avText(status));
}

}  // namespace kestrow::client
