#include "simkit/runtime/ControlRecord.h"

#include <bit>
#include <variant>

namespace kestrow::simkit {

namespace {

constexpr std::uint32_t kEnd = 0x80000000;
constexpr std::uint32_t kDictionary = 0x01;
constexpr std::uint32_t kNumber = 0x04;
constexpr std::uint32_t kSymbol = 0x08;
constexpr std::uint32_t kString = 0x09;
constexpr std::size_t kMaxEntries = 32;

class Cursor {
  public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool u32(std::uint32_t& value) {
        if (bytes_.size() - offset_ < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(bytes_[offset_ + i]) << (8 * i);
        offset_ += 4;
        return true;
    }

    // count bytes, then padding to the next multiple of 4.
    std::optional<std::span<const std::uint8_t>> take(std::size_t count) {
        if (bytes_.size() - offset_ < count) return std::nullopt;
        auto taken = bytes_.subspan(offset_, count);
        offset_ += (count + 3) / 4 * 4;
        if (offset_ > bytes_.size()) offset_ = bytes_.size();
        return taken;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
};

using Value = std::variant<std::string, double>;

// One text or number item; its tag has been read.
std::optional<Value> readItem(Cursor& cursor, std::uint32_t tag) {
    std::uint32_t type = (tag >> 24) & 0x7F;
    std::uint32_t length = tag & 0xFFFFFF;
    if (type == kNumber) {
        auto bytes = cursor.take(8);
        if (!bytes) return std::nullopt;
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>((*bytes)[i]) << (8 * i);
        return std::bit_cast<double>(bits);
    }
    if (type != kSymbol && type != kString) return std::nullopt;
    auto bytes = cursor.take(length);
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    if (type == kSymbol) {
        if (text.empty() || text.back() != '\0') return std::nullopt;
        text.pop_back();
    }
    return text;
}

}  // namespace

std::optional<ControlEvent> readControlRecord(std::span<const std::uint8_t> bytes) {
    Cursor cursor(bytes);
    std::uint32_t signature = 0;
    std::uint32_t tag = 0;
    if (!cursor.u32(signature) || signature != 0xD3 || !cursor.u32(tag)) return std::nullopt;
    if (((tag >> 24) & 0x7F) != kDictionary) return std::nullopt;
    std::size_t entries = tag & 0xFFFFFF;
    if (entries == 0 || entries > kMaxEntries) return std::nullopt;
    ControlEvent event;
    bool hasValue = false;
    for (std::size_t i = 0; i < entries; ++i) {
        std::uint32_t keyTag = 0;
        std::uint32_t valueTag = 0;
        if (!cursor.u32(keyTag)) return std::nullopt;
        auto key = readItem(cursor, keyTag);
        if (!key || !std::holds_alternative<std::string>(*key) || !cursor.u32(valueTag))
            return std::nullopt;
        auto value = readItem(cursor, valueTag);
        if (!value) return std::nullopt;
        const std::string& name = std::get<std::string>(*key);
        bool isText = std::holds_alternative<std::string>(*value);
        if (name == "source" && isText) event.source = std::get<std::string>(*value);
        if (name == "type" && isText) event.type = std::get<std::string>(*value);
        if (name == "value") {
            hasValue = true;
            if (isText)
                event.word = std::get<std::string>(*value);
            else
                event.number = std::get<double>(*value);
        }
        if ((valueTag & kEnd) && i + 1 != entries) return std::nullopt;
    }
    if (event.source.empty() || !hasValue) return std::nullopt;
    return event;
}

}  // namespace kestrow::simkit
