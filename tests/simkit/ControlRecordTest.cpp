#include <gtest/gtest.h>

#include "ControlRecordWriter.h"
#include "simkit/runtime/ControlRecord.h"

namespace kestrow::simkit {
namespace {

TEST(ControlRecord, ReadsTheAgentsHingeAndOrientationRecords) {
    auto hinge = readControlRecord(test::controlRecord("hinge-slider-control", 90.0));
    ASSERT_TRUE(hinge);
    EXPECT_EQ(hinge->source, "hinge-slider-control");
    EXPECT_EQ(hinge->type, "range");
    EXPECT_EQ(hinge->number, 90.0);

    auto orientation = readControlRecord(test::controlRecord("orientation-picker-control", "pud"));
    ASSERT_TRUE(orientation);
    EXPECT_EQ(orientation->type, "enum");
    EXPECT_EQ(orientation->word, "pud");
}

TEST(ControlRecord, RefusesDamagedRecords) {
    auto record = test::controlRecord("hinge-slider-control", 45.0);
    for (std::size_t size = 0; size < record.size(); size += 3) {
        EXPECT_FALSE(readControlRecord(std::span(record).first(size))) << size;
    }
    auto badSignature = record;
    badSignature[0] = 0xD4;
    EXPECT_FALSE(readControlRecord(badSignature));
    auto hugeCount = record;
    hugeCount[4] = 0xFF, hugeCount[5] = 0xFF, hugeCount[6] = 0xFF;
    EXPECT_FALSE(readControlRecord(hugeCount));
    auto longString = record;
    longString[26] = 0x7F;  // the provider's length, far past the end
    EXPECT_FALSE(readControlRecord(longString));
}

}  // namespace
}  // namespace kestrow::simkit
