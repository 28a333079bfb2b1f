#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "shared/VideoPayloads.h"
#include "streaming/AnnexB.h"
#include "streaming/ParameterSets.h"

namespace kestrow {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> split(const Bytes& stream) {
    std::vector<Bytes> units;
    for (auto unit : splitAnnexB(stream)) units.emplace_back(unit.begin(), unit.end());
    return units;
}

TEST(AnnexB, SplitsAStartCodeStreamIntoItsUnits) {
    struct Case {
        std::string what;
        Bytes stream;
        std::vector<Bytes> units;
    };
    const Case cases[] = {
        {"4- and 3-byte start codes",
         {0, 0, 0, 1, 0x67, 0xAA, 0, 0, 1, 0x68, 0xBB},
         {{0x67, 0xAA}, {0x68, 0xBB}}},
        {"zero padding between and after units",
         {0, 0, 1, 0x65, 0x11, 0, 0, 0, 0, 1, 0x41, 0x22, 0, 0},
         {{0x65, 0x11}, {0x41, 0x22}}},
        {"bytes before the first start code", {0x12, 0x34, 0, 0, 1, 0x09, 0xF0}, {{0x09, 0xF0}}},
        {"escaped zeros stay inside the unit",
         {0, 0, 1, 0x65, 0, 0, 3, 1, 0, 0, 3},
         {{0x65, 0, 0, 3, 1, 0, 0, 3}}},
        {"a start code with nothing after it", {0, 0, 1, 0x67, 0, 0, 0, 1}, {{0x67}}},
        {"no start code", {0x12, 0x34, 0x56}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(split(c.stream), c.units) << c.what;
}

TEST(AnnexB, PrefixesAUnitWithItsBigEndianLength) {
    Bytes unit(300, 0x41);
    Bytes out = {9};
    appendWithLength(out, unit);
    ASSERT_EQ(out.size(), 1 + 4 + 300u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), (Bytes{9, 0, 0, 0x01, 0x2C}));
    EXPECT_EQ(nalType(Bytes{0x67}), 7);
    EXPECT_EQ(nalType(Bytes{0x65}), 5);
}

TEST(ParameterSets, ConfigHoldsTheFirstSequenceAndPictureSetEachWithItsLength) {
    ParameterSets sets;
    EXPECT_FALSE(sets.config());
    Bytes stream = {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x1F, 0, 0, 0,    1,    0x06, 0x05,  // SPS, SEI
                    0, 0, 0, 1, 0x68, 0xEE, 0,    0,    0, 1, 0x67, 0x99,  // PPS, second SPS
                    0, 0, 0, 1, 0x65, 0x88};                               // IDR slice
    sets.noteFirstOf(splitAnnexB(stream));
    EXPECT_EQ(sets.config(), (Bytes{0, 0, 0, 4, 0x67, 0x64, 0x00, 0x1F, 0, 0, 0, 2, 0x68, 0xEE}));

    // A picture set alone leaves the sequence set as it was.
    Bytes next = {0, 0, 1, 0x68, 0xCE};
    sets.noteFirstOf(splitAnnexB(next));
    EXPECT_EQ(sets.config(), (Bytes{0, 0, 0, 4, 0x67, 0x64, 0x00, 0x1F, 0, 0, 0, 2, 0x68, 0xCE}));

    ParameterSets onlySequence;
    onlySequence.noteFirstOf(splitAnnexB(Bytes{0, 0, 1, 0x67, 0x42}));
    EXPECT_FALSE(onlySequence.config());
    EXPECT_TRUE(ParameterSets::isParameterSet(Bytes{0x68}));
    EXPECT_FALSE(ParameterSets::isParameterSet(Bytes{0x65}));
}

}  // namespace
}  // namespace kestrow
