#include <gtest/gtest.h>

#include <string>

#include "GoldenVectors.h"
#include "shared/VideoPayloads.h"
#include "support/Hex.h"

namespace kestrow {
namespace {

using test::goldenVectors;
using test::hex;
using test::unhex;

const Bytes sequence = {0x67, 0x42, 0xC0, 0x1E};
const Bytes picture = {0x68, 0xCE, 0x3C, 0x80};

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A payload that does not decode, and why.
struct Refused {
    const char* what;
    Bytes payload;
};

// The layouts the protocol document gives (the shared golden vectors): each unit
// after its 4-byte big-endian length.
TEST(VideoPayloads, EncodeToTheDocumentedBytes) {
    for (const auto& v : goldenVectors("config")) {
        const ConfigMessage config{unhex(v.at("sequence").get<std::string>()),
                                   unhex(v.at("picture").get<std::string>())};
        EXPECT_EQ(hex(config.encode()), v.at("bytes").get<std::string>());
        EXPECT_EQ(ConfigMessage::decode(unhex(v.at("bytes").get<std::string>())), config);
        EXPECT_EQ(hex(config.decoderRecord()), v.at("decoderRecord").get<std::string>());
    }
    for (const auto& v : goldenVectors("frame")) {
        std::vector<Bytes> units;
        for (const auto& unit : v.at("units")) units.push_back(unhex(unit.get<std::string>()));
        const std::vector<ByteView> views(units.begin(), units.end());
        const Bytes payload = unhex(v.at("bytes").get<std::string>());
        EXPECT_EQ(hex(FrameMessage{views}.encode()), v.at("bytes").get<std::string>());
        auto frame = FrameMessage::decode(payload);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->units.size(), units.size());
        for (std::size_t i = 0; i < units.size(); ++i)
            EXPECT_EQ(hex(frame->units[i]), hex(units[i]));
    }
    EXPECT_EQ(nalType(Bytes{0x65, 0x88}), 5);
    EXPECT_EQ(nalType(Bytes{}), 0);
}

TEST(VideoPayloads, AConfigHoldsExactlyBothSetsOfSizesARecordCanCarry) {
    const Bytes largest = joined({sequence, Bytes(0xFFFF - sequence.size(), 0x11)});
    EXPECT_EQ(ConfigMessage::decode(ConfigMessage{largest, picture}.encode()),
              (ConfigMessage{largest, picture}));
    const Bytes config = ConfigMessage{sequence, picture}.encode();
    const Refused refused[] = {
        {"only the sequence set", FrameMessage{{sequence}}.encode()},
        {"the sets swapped", ConfigMessage{picture, sequence}.encode()},
        {"a third unit", joined({config, FrameMessage{{picture}}.encode()})},
        {"a sequence set without its level", ConfigMessage{{0x67, 0x42, 0xC0}, picture}.encode()},
        {"a sequence set too long for a record",
         ConfigMessage{joined({largest, {0}}), picture}.encode()},
        {"a picture set too long for a record",
         ConfigMessage{sequence, joined({picture, Bytes(0xFFFF, 0)})}.encode()},
        {"a byte after the sets", joined({config, {0}})},
        {"nothing", {}},
    };
    for (const auto& [what, payload] : refused)
        EXPECT_FALSE(ConfigMessage::decode(payload)) << what;
}

TEST(VideoPayloads, AFrameIsUnitsWhoseLengthsAddUpExactly) {
    const Refused refused[] = {
        {"nothing", {}},
        {"not even a length", {0, 0, 1}},
        {"a length beyond the payload", {0, 0, 1, 0, 0x65, 1, 2, 3}},
        {"an empty unit", {0, 0, 0, 0}},
        {"an empty unit after a whole one", {0, 0, 0, 1, 0x65, 0, 0, 0, 0}},
        {"a length cut short after a whole unit", {0, 0, 0, 1, 0x65, 0, 0}},
        {"the largest length", {0xFF, 0xFF, 0xFF, 0xFF, 0x65}},
    };
    for (const auto& [what, payload] : refused) EXPECT_FALSE(FrameMessage::decode(payload)) << what;
}

}  // namespace
}  // namespace kestrow
