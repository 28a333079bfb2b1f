#include "simkit/protocol/Packet.h"

#include <bit>
#include <cstring>

namespace kestrow::simkit {

PacketWriter& PacketWriter::u8(std::uint8_t value) {
    data_.push_back(value);
    return *this;
}

PacketWriter& PacketWriter::u32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) data_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
}

PacketWriter& PacketWriter::u64(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) data_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
}

PacketWriter& PacketWriter::f64(double value) {
    return u64(std::bit_cast<std::uint64_t>(value));
}

PacketWriter& PacketWriter::text(std::string_view value) {
    u32(static_cast<std::uint32_t>(value.size()));
    data_.insert(data_.end(), value.begin(), value.end());
    return *this;
}

PacketWriter& PacketWriter::bytes(std::span<const std::uint8_t> value) {
    u32(static_cast<std::uint32_t>(value.size()));
    data_.insert(data_.end(), value.begin(), value.end());
    return *this;
}

bool PacketReader::take(std::size_t count) {
    if (failed_ || data_.size() - offset_ < count) {
        failed_ = true;
        return false;
    }
    return true;
}

std::uint8_t PacketReader::u8() {
    return take(1) ? data_[offset_++] : 0;
}

bool PacketReader::flag() {
    std::uint8_t value = u8();
    if (value > 1) failed_ = true;
    return value == 1;
}

std::uint32_t PacketReader::u32() {
    if (!take(4)) return 0;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(data_[offset_++]) << (8 * i);
    return value;
}

std::uint64_t PacketReader::u64() {
    if (!take(8)) return 0;
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(data_[offset_++]) << (8 * i);
    return value;
}

double PacketReader::f64() {
    return std::bit_cast<double>(u64());
}

std::string PacketReader::text() {
    std::uint32_t size = u32();
    if (!take(size)) return {};
    std::string value(reinterpret_cast<const char*>(data_.data() + offset_), size);
    offset_ += size;
    return value;
}

std::vector<std::uint8_t> PacketReader::bytes() {
    std::uint32_t size = u32();
    if (!take(size)) return {};
    std::vector<std::uint8_t> value(data_.begin() + offset_, data_.begin() + offset_ + size);
    offset_ += size;
    return value;
}

}  // namespace kestrow::simkit
