#include "agent/ControlRecord.h"

#include <bit>
#include <string>

namespace kestrow::agent {

namespace {

// Tag bits of the serialization: the last item of a collection, then the type.
constexpr std::uint32_t kLast = 0x80000000;
constexpr std::uint32_t kDictionary = 0x01000000;
constexpr std::uint32_t kNumber = 0x04000000;
constexpr std::uint32_t kSymbol = 0x08000000;
constexpr std::uint32_t kString = 0x09000000;
// A number's length field holds its width in bits less one.
constexpr std::uint32_t kNumberBits = 63;

class Writer {
  public:
    Writer() { bytes_ = {0xD3, 0x00, 0x00, 0x00}; }

    void tag(std::uint32_t tag) { append(&tag, 4); }

    void item(std::uint32_t tag, const void* data, std::size_t size) {
        this->tag(tag);
        append(data, size);
        bytes_.resize((bytes_.size() + 3) / 4 * 4, 0);
    }

    void symbol(std::string_view text) {
        std::string terminated(text);
        item(kSymbol | static_cast<std::uint32_t>(text.size() + 1), terminated.c_str(),
             text.size() + 1);
    }

    void string(std::string_view text, std::uint32_t flags = 0) {
        item(flags | kString | static_cast<std::uint32_t>(text.size()), text.data(), text.size());
    }

    std::vector<std::uint8_t> take() { return std::move(bytes_); }

  private:
    // Little-endian on the wire; this machine is little-endian too.
    static_assert(std::endian::native == std::endian::little);
    void append(const void* data, std::size_t size) {
        auto* begin = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), begin, begin + size);
    }

    std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::vector<std::uint8_t> controlRecord(std::string_view control,
                                        std::variant<double, std::string_view> value) {
    Writer record;
    record.tag(kLast | kDictionary | 4);
    record.symbol("provider");
    record.string("com.apple.Virtualization.VirtualMachines");
    record.symbol("source");
    record.string(control);
    record.symbol("type");
    record.string(std::holds_alternative<double>(value) ? "range" : "enum");
    record.symbol("value");
    if (const double* number = std::get_if<double>(&value)) {
        record.item(kLast | kNumber | kNumberBits, number, sizeof *number);
    } else {
        record.string(std::get<std::string_view>(value), kLast);
    }
    return record.take();
}

}  // namespace kestrow::agent
