#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "GoldenVectors.h"
#include "shared/ControlMessages.h"
#include "support/Hex.h"

namespace kestrow {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

using test::expectGolden;
using test::goldenVectors;
using test::hex;
using test::unhex;

TEST(ControlMessages, EncodeToTheDocumentedBytes) {
    for (const auto& v : goldenVectors("touch"))
        expectGolden(TouchMessage{static_cast<TouchPhase>(v.at("phase").get<int>()),
                                  v.at("x").get<float>(), v.at("y").get<float>()},
                     v.at("bytes").get<std::string>());
    for (const auto& v : goldenVectors("button"))
        expectGolden(ButtonMessage{static_cast<SimButton>(v.at("button").get<int>()),
                                   v.at("pressed").get<bool>()},
                     v.at("bytes").get<std::string>());
    for (const auto& v : goldenVectors("ping")) {
        std::optional<float> roundTrip;
        if (!v.at("roundTrip").is_null()) roundTrip = v.at("roundTrip").get<float>();
        expectGolden(PingMessage{std::stoull(v.at("sent").get<std::string>()), roundTrip},
                     v.at("bytes").get<std::string>());
    }
    for (const auto& v : goldenVectors("hinge"))
        expectGolden(HingeMessage{v.at("angle").get<float>()}, v.at("bytes").get<std::string>());
    for (const auto& v : goldenVectors("crown"))
        expectGolden(CrownMessage{v.at("amount").get<float>()}, v.at("bytes").get<std::string>());
    for (const auto& v : goldenVectors("turn"))
        expectGolden(TurnMessage{*simOrientationFromText(v.at("orientation").get<std::string>())},
                     v.at("bytes").get<std::string>());
    for (const auto& v : goldenVectors("gravity"))
        expectGolden(
            GravityMessage{v.at("x").get<float>(), v.at("y").get<float>(), v.at("z").get<float>()},
            v.at("bytes").get<std::string>());
    for (const char* kind : {"open", "shutdown"})
        for (const auto& v : goldenVectors(kind))
            expectGolden(SimulatorMessage{v.at("id").get<std::string>()},
                         v.at("bytes").get<std::string>());
    for (const auto& v : goldenVectors("version"))
        expectGolden(VersionMessage{v.at("wire").get<long long>(), v.at("app").get<std::string>(),
                                    v.at("features").get<std::vector<std::string>>()},
                     v.at("bytes").get<std::string>());
}

TEST(ControlMessages, EncodeAndDecodeAgreeAtTheEdges) {
    const float largest = std::numeric_limits<float>::max();
    const float tiniest = std::numeric_limits<float>::denorm_min();
    for (float value : {-0.0f, tiniest, -tiniest, largest, -largest, 1e-38f}) {
        for (auto phase : {TouchPhase::down, TouchPhase::moved, TouchPhase::up}) {
            const TouchMessage touch{phase, value, -value};
            EXPECT_EQ(TouchMessage::decode(touch.encode()), touch) << value;
        }
        EXPECT_EQ(HingeMessage::decode(HingeMessage{value}.encode()), HingeMessage{value});
        const GravityMessage gravity{value, 0.0f, -value};
        EXPECT_EQ(GravityMessage::decode(gravity.encode()), gravity) << value;
        const PingMessage ping{std::numeric_limits<std::uint64_t>::max(), value};
        EXPECT_EQ(PingMessage::decode(ping.encode()), ping) << value;
    }
    for (float amount : {999.99994f, -999.99994f, 0.0f, -0.0f})
        EXPECT_EQ(CrownMessage::decode(CrownMessage{amount}.encode()), CrownMessage{amount});
    for (SimButton button : allSimButtons) {
        for (bool pressed : {true, false}) {
            const ButtonMessage message{button, pressed};
            EXPECT_EQ(ButtonMessage::decode(message.encode()), message);
        }
    }
    for (auto orientation : {SimOrientation::portrait, SimOrientation::portraitUpsideDown,
                             SimOrientation::landscapeLeft, SimOrientation::landscapeRight})
        EXPECT_EQ(TurnMessage::decode(TurnMessage{orientation}.encode()), TurnMessage{orientation});
    const std::string id = "8C1B6E0A-\xC3\xA9-\xF0\x9F\x98\x80";  // UTF-8 travels as it is
    EXPECT_EQ(OpenMessage::decode(OpenMessage{id}.encode()).id, id);
}

TEST(ControlMessages, DecodingRefusesWrongLengthsAndValuesOutsideTheChecks) {
    const Bytes touch = TouchMessage{TouchPhase::down, 0.5f, 0.5f}.encode();
    Bytes longer = touch;
    longer.push_back(0);
    const Bytes shorter(touch.begin(), touch.end() - 1);
    Bytes phaseThree = touch;
    phaseThree[0] = 3;
    for (const Bytes& bad :
         {shorter, longer, phaseThree, TouchMessage{TouchPhase::down, nan, 0.5f}.encode(),
          TouchMessage{TouchPhase::moved, 0.5f, infinity}.encode(), Bytes{}})
        EXPECT_FALSE(TouchMessage::decode(bad)) << hex(bad);

    for (const Bytes& bad : {Bytes{8, 1}, Bytes{0xFF, 1}, Bytes{2}, Bytes{2, 1, 0}})
        EXPECT_FALSE(ButtonMessage::decode(bad)) << hex(bad);

    for (const Bytes& bad : {HingeMessage{nan}.encode(), HingeMessage{-infinity}.encode(),
                             GravityMessage{1, 2, 3}.encode(), Bytes(3, 0), Bytes(5, 0)})
        EXPECT_FALSE(HingeMessage::decode(bad)) << hex(bad);

    for (float bad : {1000.0f, -1000.0f, nan, infinity})
        EXPECT_FALSE(CrownMessage::decode(CrownMessage{bad}.encode())) << bad;
    EXPECT_FALSE(CrownMessage::decode(Bytes(8, 0)));

    for (const Bytes& bad :
         {GravityMessage{0, nan, 0}.encode(), GravityMessage{0, 0, infinity}.encode(),
          HingeMessage{1}.encode(), Bytes(13, 0)})
        EXPECT_FALSE(GravityMessage::decode(bad)) << hex(bad);

    for (const char* bad : {"landscapeLeft\n", " portrait", "Portrait", "pud", ""})
        EXPECT_FALSE(TurnMessage::decode(toBytes(bad))) << bad;
    EXPECT_FALSE(TurnMessage::decode(Bytes{'p', 'o', 'r', 't', 0xFF}));
}

TEST(ControlMessages, APingCarriesARoundTripOnlyInTwelveFiniteBytes) {
    Bytes ping(8, 0xAB);
    EXPECT_EQ(PingMessage::decode(ping), (PingMessage{0xABABABABABABABAB, std::nullopt}));
    for (float reported : {nan, infinity, -infinity}) {
        Bytes twelve = PingMessage{7, reported}.encode();
        ASSERT_EQ(twelve.size(), 12u);
        EXPECT_EQ(PingMessage::decode(twelve), (PingMessage{7, std::nullopt})) << reported;
    }
    for (std::size_t size : {0, 7, 9, 11, 13, 1024})
        EXPECT_FALSE(PingMessage::decode(Bytes(size, 1))) << size << " bytes: echoed, not read";
}

TEST(ControlMessages, AVersionDecodesFromAnyText) {
    const std::string longApp(60, 'x');
    const struct {
        std::string text;
        VersionMessage version;
    } cases[] = {
        {"2 0.1.0", {2, "0.1.0", {}}},
        {"  3   1.0  extra", {3, "1.0", {"extra"}}},
        {"+2 a", {2, "a", {}}},
        {"-4 a", {-4, "a", {}}},
        {"++2 a", {1, "a", {}}},
        {"+-5 a", {1, "a", {}}},
        {"2x a", {1, "a", {}}},
        {"99999999999999999999 a", {1, "a", {}}},
        {"7", {7, "7", {}}},
        {"later", {1, "later", {}}},
        {"", {1, std::nullopt, {}}},
        {"   ", {1, std::nullopt, {}}},
        {"2 " + longApp, {2, std::string(38, 'x'), {}}},  // only the first 40 bytes count
        {"2 \xFF", {2, "\xEF\xBF\xBD", {}}},              // repaired, not refused
    };
    for (const auto& [text, version] : cases)
        EXPECT_EQ(VersionMessage::decode(toBytes(text)), version) << text;
    EXPECT_EQ(hex(VersionMessage{2, std::nullopt, {}}.encode()), "32");
}

TEST(ControlMessages, AVersionsFeaturesAreItsThirdPieceWithinTheFirstKibibyte) {
    using Names = std::vector<std::string>;
    const std::string longApp(60, 'x');
    const std::string many = [] {
        std::string list;
        for (int i = 0; i < 300; ++i) list += "f" + std::to_string(i % 7) + ",";
        return list;
    }();
    const struct {
        std::string text;
        Names features;
    } cases[] = {
        {"2 0.2.0", {}},
        {"2", {}},
        {"2 viewers", {}},  // the app version, not a feature
        {"", {}},
        {"2 0.2.0 viewers", {"viewers"}},
        {"2   0.2.0   viewers,typing  ", {"viewers", "typing"}},
        {"2 0.2.0 ,,viewers,,", {"viewers"}},
        {"2 0.2.0 viewers,typing,viewers,typing", {"viewers", "typing"}},
        {"2 0.2.0 viewers typing", {"viewers"}},  // further pieces are ignored
        {"2 0.2.0 Viewers,unknown", {"Viewers", "unknown"}},
        {"2 0.2.0 \xFF", {"\xEF\xBF\xBD"}},
        {"2 " + longApp + " viewers", {"viewers"}},  // beyond the first 40 bytes
        {"2 0.2.0 " + many, {"f0", "f1", "f2", "f3", "f4", "f5", "f6"}},
        {"2 0.2.0 " + std::string(1016, 'v') + "abc", {std::string(1016, 'v')}},
        {"2 0.2.0" + std::string(1017, ' ') + "viewers", {}},  // past 1,024 bytes
    };
    for (const auto& [text, features] : cases)
        EXPECT_EQ(VersionMessage::decode(toBytes(text)).features, features) << text.substr(0, 60);
    // The versions are judged as before, features or not.
    EXPECT_EQ(VersionMessage::decode(toBytes("2 0.2.0 viewers")),
              (VersionMessage{2, "0.2.0", {"viewers"}}));
    const VersionMessage named{2, "0.2.0", {"viewers", "typing"}};
    EXPECT_EQ(VersionMessage::decode(named.encode()), named);
    EXPECT_EQ(hex(VersionMessage{2, std::nullopt, {"viewers"}}.encode()), "32");
}

}  // namespace
}  // namespace kestrow
