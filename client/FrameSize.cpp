#include "client/FrameSize.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <memory>

namespace kestrow::client {

namespace {

struct ParserClose {
    void operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
};
struct ContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};

void appendWithStartCode(Bytes& out, ByteView unit) {
    static constexpr std::uint8_t startCode[] = {0, 0, 0, 1};
    out.insert(out.end(), std::begin(startCode), std::end(startCode));
    out.insert(out.end(), unit.begin(), unit.end());
}

}  // namespace

std::optional<FrameSize> frameSize(const ConfigMessage& config, ByteView keyFrame) {
    const auto frame = FrameMessage::decode(keyFrame);
    if (!frame) return std::nullopt;
    // The parser reads an Annex B stream: the sets, then the frame's slices.
    Bytes stream;
    appendWithStartCode(stream, config.sequence);
    appendWithStartCode(stream, config.picture);
    for (ByteView unit : frame->units) appendWithStartCode(stream, unit);
    stream.resize(stream.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    const int length = static_cast<int>(stream.size() - AV_INPUT_BUFFER_PADDING_SIZE);

    std::unique_ptr<AVCodecParserContext, ParserClose> parser(av_parser_init(AV_CODEC_ID_H264));
    std::unique_ptr<AVCodecContext, ContextFree> context(avcodec_alloc_context3(nullptr));
    if (!parser || !context) return std::nullopt;
    parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    std::uint8_t* out = nullptr;
    int outLength = 0;
    av_parser_parse2(parser.get(), context.get(), &out, &outLength, stream.data(), length,
                     AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (parser->width <= 0 || parser->height <= 0) return std::nullopt;
    return FrameSize{parser->width, parser->height};
}

}  // namespace kestrow::client
