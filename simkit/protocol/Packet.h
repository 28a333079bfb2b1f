#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow::simkit {

// Builds one packet of the runtime protocol: numbers little-endian, floats as
// IEEE 754 bit patterns, texts as a 32-bit length and UTF-8 bytes.
class PacketWriter {
  public:
    explicit PacketWriter(std::uint8_t kind) { u8(kind); }

    PacketWriter& u8(std::uint8_t value);
    PacketWriter& flag(bool value) { return u8(value ? 1 : 0); }
    PacketWriter& u32(std::uint32_t value);
    PacketWriter& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    PacketWriter& u64(std::uint64_t value);
    PacketWriter& f64(double value);
    PacketWriter& text(std::string_view value);
    PacketWriter& bytes(std::span<const std::uint8_t> value);

    const std::vector<std::uint8_t>& data() const { return data_; }
    std::vector<std::uint8_t> take() { return std::move(data_); }

  private:
    std::vector<std::uint8_t> data_;
};

// Reads a packet written by PacketWriter. Reading past the end, or a text longer
// than what is left, marks the reader failed and yields zeros from then on, so a
// decoder reads every field and checks ok() once at the end.
class PacketReader {
  public:
    explicit PacketReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::uint8_t u8();
    bool flag();  // 0 or 1; anything else fails the packet
    std::uint32_t u32();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint64_t u64();
    double f64();
    std::string text();
    std::vector<std::uint8_t> bytes();

    // Every field read and nothing left over.
    bool ok() const { return !failed_ && offset_ == data_.size(); }
    bool failed() const { return failed_; }

  private:
    bool take(std::size_t count);

    std::span<const std::uint8_t> data_;
    std::size_t offset_ = 0;
    bool failed_ = false;
};

}  // namespace kestrow::simkit
