#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kestrow::test {

// Builds a control record as the posture agent sends it: a dictionary of provider,
// source, type and value in the kernel's binary serialization.
inline std::vector<std::uint8_t> controlRecord(const std::string& source,
                                               std::variant<double, std::string> value) {
    std::vector<std::uint8_t> out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto bytes = [&](const std::string& text, bool terminated) {
        out.insert(out.end(), text.begin(), text.end());
        if (terminated) out.push_back(0);
        while (out.size() % 4) out.push_back(0);
    };
    auto symbol = [&](const std::string& key) {
        u32(0x08000000 | static_cast<std::uint32_t>(key.size() + 1)), bytes(key, true);
    };
    auto string = [&](const std::string& text, bool last) {
        u32((last ? 0x80000000 : 0) | 0x09000000 | static_cast<std::uint32_t>(text.size())),
            bytes(text, false);
    };
    u32(0xD3);
    u32(0x81000004);
    symbol("provider"), string("com.apple.Virtualization.VirtualMachines", false);
    symbol("source"), string(source, false);
    bool number = std::holds_alternative<double>(value);
    symbol("type"), string(number ? "range" : "enum", false);
    symbol("value");
    if (number) {
        u32(0x8400003F);
        auto bits = std::bit_cast<std::uint64_t>(std::get<double>(value));
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    } else {
        string(std::get<std::string>(value), true);
    }
    return out;
}

}  // namespace kestrow::test
