#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "agent/ControlRecord.h"
#include "agent/GravityState.h"

namespace kestrow::agent {
namespace {

// Expected records written out by hand from the serialization's layout: signature,
// then tag (little-endian) + bytes + zero padding to 4 for each item.
std::vector<std::uint8_t> hex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ' || text[i] == '\n') {
            ++i;
            continue;
        }
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

std::string ascii(const std::string& text) {
    std::string out;
    char buffer[4];
    for (unsigned char c : text) {
        std::snprintf(buffer, sizeof buffer, "%02x ", c);
        out += buffer;
    }
    return out;
}

const std::string kProvider = "09000008 " + ascii("provider") + "00 000000 " + "28000009 " +
                              ascii("com.apple.Virtualization.VirtualMachines");

TEST(ControlRecord, HingeOf90Degrees) {
    auto expected = hex("d3000000 04000081 " + kProvider + "07000008 " + ascii("source") +
                        "00 00 " + "14000009 " + ascii("hinge-slider-control") + "05000008 " +
                        ascii("type") + "00 000000 " + "05000009 " + ascii("range") + "000000 " +
                        "06000008 " + ascii("value") + "00 0000 " + "3f000084 0000000000805640");
    EXPECT_EQ(controlRecord(kHingeControl, 90.0), expected);
}

TEST(ControlRecord, PortraitOrientation) {
    auto expected =
        hex("d3000000 04000081 " + kProvider + "07000008 " + ascii("source") + "00 00 " +
            "1a000009 " + ascii("orientation-picker-control") + "0000 " + "05000008 " +
            ascii("type") + "00 000000 " + "04000009 " + ascii("enum") + "06000008 " +
            ascii("value") + "00 0000 " + "08000089 " + ascii("portrait"));
    EXPECT_EQ(controlRecord(kOrientationControl, std::string_view("portrait")), expected);
}

TEST(ControlRecord, EveryLengthIsAMultipleOfFour) {
    for (std::string_view word : {"pud", "landscape-left", "landscape-right"}) {
        EXPECT_EQ(controlRecord(kOrientationControl, word).size() % 4, 0u) << word;
    }
}

TEST(GravityState, PacksLimitedTenThousandths) {
    struct Case {
        float x, y, z;
        std::uint64_t expected;
    };
    const std::uint64_t present = std::uint64_t{1} << 48;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0, -1, 0, present | std::uint64_t{0xD8F0} << 16},  // -10000 as 16-bit two's complement
        {2, 0, 0, present | 10000},                         // limited to 1
        {0, 0, -7, present | std::uint64_t{0xD8F0} << 32},
        {nan, 0, 0, present | 0xD8F0},    // NaN counts as -1
        {0.03125f, 0, 0, present | 312},  // 312.5: ties to even
        {0.09375f, 0, 0, present | 938},  // 937.5: ties to even
        {0.5f, 0.25f, -0.125f,
         present | 5000 | std::uint64_t{2500} << 16 | std::uint64_t{0xFB1E} << 32},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gravityState(c.x, c.y, c.z), c.expected) << c.x << " " << c.y << " " << c.z;
    }
}

}  // namespace
}  // namespace kestrow::agent
