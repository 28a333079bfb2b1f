#include "shared/VideoPayloads.h"

#include "base/BigEndian.h"

namespace kestrow {

namespace {

constexpr std::size_t largestRecordedUnit = 0xFFFF;

void appendWithShortLength(Bytes& out, ByteView unit) {
    out.push_back(static_cast<std::uint8_t>(unit.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(unit.size()));
    out.insert(out.end(), unit.begin(), unit.end());
}

}  // namespace

int nalType(ByteView unit) {
    return unit.empty() ? 0 : unit[0] & 0x1F;
}

void appendWithLength(Bytes& out, ByteView unit) {
    appendBigEndian32(out, static_cast<std::uint32_t>(unit.size()));
    out.insert(out.end(), unit.begin(), unit.end());
}

Bytes ConfigMessage::encode() const {
    Bytes payload;
    payload.reserve(8 + sequence.size() + picture.size());
    appendWithLength(payload, sequence);
    appendWithLength(payload, picture);
    return payload;
}

std::optional<ConfigMessage> ConfigMessage::decode(ByteView payload) {
    auto frame = FrameMessage::decode(payload);
    if (!frame || frame->units.size() != 2) return std::nullopt;
    const ByteView sequence = frame->units[0];
    const ByteView picture = frame->units[1];
    if (nalType(sequence) != sequenceParameterSetType || sequence.size() < 4 ||
        nalType(picture) != pictureParameterSetType || sequence.size() > largestRecordedUnit ||
        picture.size() > largestRecordedUnit)
        return std::nullopt;
    return ConfigMessage{Bytes(sequence.begin(), sequence.end()),
                         Bytes(picture.begin(), picture.end())};
}

Bytes ConfigMessage::decoderRecord() const {
    Bytes record = {1,   sequence[1], sequence[2], sequence[3], 0xFF /* 4-byte lengths */,
                    0xE1 /* one sequence set */};
    appendWithShortLength(record, sequence);
    record.push_back(1);  // one picture set
    appendWithShortLength(record, picture);
    return record;
}

Bytes FrameMessage::encode() const {
    Bytes payload;
    for (ByteView unit : units) appendWithLength(payload, unit);
    return payload;
}

std::optional<FrameMessage> FrameMessage::decode(ByteView payload) {
    FrameMessage frame;
    std::size_t at = 0;
    while (at < payload.size()) {
        if (payload.size() - at < 4) return std::nullopt;
        const std::size_t length = bigEndian32(payload, at);
        at += 4;
        if (length == 0 || length > payload.size() - at) return std::nullopt;
        frame.units.push_back(payload.subspan(at, length));
        at += length;
    }
    if (frame.units.empty()) return std::nullopt;
    return frame;
}

}  // namespace kestrow
