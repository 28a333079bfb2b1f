#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "shared/Deployment.h"
#include "shared/Hello.h"
#include "shared/HubState.h"
#include "shared/Kind.h"
#include "shared/SimButton.h"
#include "shared/SimOrientation.h"

namespace kestrow {
namespace {

template <class Record>
std::optional<Record> decode(std::string_view json) {
    return decodeJSON<Record>(toBytes(json));
}

std::string encode(const auto& record) {
    auto bytes = encodeJSON(record);
    return std::string(bytes.begin(), bytes.end());
}

SimDevice phone() {
    return {.id = "A1B2C3D4-E5F6-4789-ABCD-EF0123456789",
            .name = "iPhone 16 Pro",
            .os = "iOS 18.2",
            .model = "iPhone-16-Pro",
            .state = "Booted",
            .isBusy = false,
            .problem = std::nullopt};
}

Build build() {
    return {.bundleID = "com.example.app", .name = "Example", .source = phone().id};
}

TEST(Kind, ByteValuesAreTheProtocolsAndOthersAreNoKind) {
    EXPECT_EQ(kindFromByte(1), Kind::hello);
    EXPECT_EQ(kindFromByte(7), Kind::devices);
    EXPECT_EQ(kindFromByte(15), Kind::version);
    for (int byte : {0, 16, 127, 255})
        EXPECT_EQ(kindFromByte(static_cast<std::uint8_t>(byte)), std::nullopt) << byte;
    for (int byte = 1; byte <= 15; ++byte)
        EXPECT_EQ(toByte(*kindFromByte(static_cast<std::uint8_t>(byte))), byte);
}

TEST(SimButton, BytesAreTheProtocols) {
    const std::pair<SimButton, std::uint8_t> protocol[] = {
        {SimButton::home, 0},       {SimButton::power, 1},  {SimButton::volumeUp, 2},
        {SimButton::volumeDown, 3}, {SimButton::action, 4}, {SimButton::camera, 5},
        {SimButton::crown, 6},      {SimButton::side, 7},
    };
    for (auto [button, byte] : protocol) {
        EXPECT_EQ(toByte(button), byte);
        EXPECT_EQ(simButtonFromByte(byte), button) << int(byte);
    }
    EXPECT_EQ(simButtonFromByte(8), std::nullopt);
    EXPECT_EQ(simButtonFromByte(255), std::nullopt);
}

TEST(SimOrientation, TextIsTheCaseNameExactly) {
    for (auto orientation : {SimOrientation::portrait, SimOrientation::portraitUpsideDown,
                             SimOrientation::landscapeLeft, SimOrientation::landscapeRight}) {
        EXPECT_EQ(simOrientationFromText(toText(orientation)), orientation);
    }
    EXPECT_EQ(toText(SimOrientation::portraitUpsideDown), "portraitUpsideDown");
    for (const char* text : {"Portrait", "portrait ", "", "landscape", "PORTRAIT"}) {
        EXPECT_EQ(simOrientationFromText(text), std::nullopt) << text;
    }
}

TEST(SimDevice, PlatformIsTheOsTextUpToItsFirstSpace) {
    SimDevice device = phone();
    const std::vector<std::pair<std::string, std::string>> cases = {{"watchOS 11.2", "watchOS"},
                                                                    {"iOS 18.2", "iOS"},
                                                                    {"visionOS", "visionOS"},
                                                                    {"", ""},
                                                                    {" 1", ""}};
    for (const auto& [os, platform] : cases) {
        device.os = os;
        EXPECT_EQ(device.platform(), platform) << os;
    }
}

TEST(SimDevice, EqualityAndHashCoverEveryField) {
    std::vector<SimDevice> variants(8, phone());
    variants[1].id += "0";
    variants[2].name += "0";
    variants[3].os += "0";
    variants[4].model += "0";
    variants[5].state = "Shutdown";
    variants[6].isBusy = true;
    variants[7].problem = "";
    std::unordered_set<SimDevice> set(variants.begin(), variants.end());
    EXPECT_EQ(set.size(), variants.size());
    EXPECT_TRUE(set.contains(phone()));
    std::unordered_set<Build> builds = {build(), build(),
                                        Build{build().bundleID, build().name, "other"}};
    EXPECT_EQ(builds.size(), 2u);
}

TEST(SimDevice, EncodesRequiredKeysAndLeavesAnAbsentProblemOut) {
    EXPECT_EQ(
        encode(phone()),
        R"({"id":"A1B2C3D4-E5F6-4789-ABCD-EF0123456789","name":"iPhone 16 Pro","os":"iOS 18.2",)"
        R"("model":"iPhone-16-Pro","state":"Booted","isBusy":false})");
    SimDevice troubled = phone();
    troubled.problem = "It \"stopped\" / ended";
    EXPECT_EQ(decode<SimDevice>(encode(troubled)), troubled);
}

TEST(SimDevice, DecodingIsStrictAboutRequiredKeysAndTypes) {
    const std::string base = R"("id":"x","name":"n","os":"iOS 18.2","model":"m","state":"Booted")";
    struct Case {
        std::string json;
        bool decodes;
    };
    const std::vector<Case> cases = {
        {"{" + base + R"(,"isBusy":true})", true},
        {"{" + base + R"(,"isBusy":true,"problem":null})", true},
        {"{" + base + R"(,"isBusy":true,"problem":"p","later":[1,{"x":2}]})",
         true},                     // unknown keys ignored
        {"{" + base + "}", false},  // no isBusy
        {"{" + base + R"(,"isBusy":1})", false},
        {"{" + base + R"(,"isBusy":"true"})", false},
        {"{" + base + R"(,"isBusy":true,"problem":5})", false},
        {R"({"id":7,"name":"n","os":"o","model":"m","state":"s","isBusy":true})", false},
        {R"({"name":"n","os":"o","model":"m","state":"s","isBusy":true})", false},
        {R"({"id":null,"name":"n","os":"o","model":"m","state":"s","isBusy":true})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode<SimDevice>(c.json).has_value(), c.decodes) << c.json;
}

TEST(HubState, BuildIsLeftOutWhenAbsentAndNullReadsAsAbsent) {
    HubState state{.devices = {phone()}, .build = std::nullopt};
    EXPECT_EQ(encode(state).find("build"), std::string::npos);
    EXPECT_EQ(encode(HubState{}), R"({"devices":[]})");
    auto decoded = decode<HubState>(R"({"devices":[],"build":null})");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->build, std::nullopt);
    state.build = build();
    EXPECT_EQ(decode<HubState>(encode(state)), state);
    // One bad device or a build of the wrong type fails the whole state.
    EXPECT_EQ(decode<HubState>(R"({"devices":[{"id":"x"}]})"), std::nullopt);
    EXPECT_EQ(decode<HubState>(R"({"devices":[],"build":"com.example"})"), std::nullopt);
    EXPECT_EQ(decode<HubState>(R"({"devices":{}})"), std::nullopt);
}

TEST(HubState, EqualValuesGiveEqualBytesWhateverTheKeyOrderRead) {
    HubState state{.devices = {phone(), phone()}, .build = build()};
    state.devices[1].problem = "No space";
    auto reordered = decode<HubState>(
        R"({"build":{"source":"A1B2C3D4-E5F6-4789-ABCD-EF0123456789","name":"Example","bundleID":"com.example.app"},)"
        R"("devices":[{"isBusy":false,"state":"Booted","model":"iPhone-16-Pro","os":"iOS 18.2","name":"iPhone 16 Pro",)"
        R"("id":"A1B2C3D4-E5F6-4789-ABCD-EF0123456789"},{"problem":"No space","isBusy":false,"state":"Booted",)"
        R"("model":"iPhone-16-Pro","os":"iOS 18.2","name":"iPhone 16 Pro","id":"A1B2C3D4-E5F6-4789-ABCD-EF0123456789"}]})");
    ASSERT_TRUE(reordered);
    EXPECT_EQ(*reordered, state);
    EXPECT_EQ(encodeJSON(*reordered), encodeJSON(state));
}

TEST(Deployment, RoundTripsAndNeedsBuildAndTargets) {
    Deployment deployment{.build = build(), .targets = {"a", "b"}};
    EXPECT_EQ(decode<Deployment>(encode(deployment)), deployment);
    EXPECT_EQ(decode<Deployment>(R"({"build":{"bundleID":"b","name":"n","source":"s"}})"),
              std::nullopt);
    EXPECT_EQ(decode<Deployment>(
                  R"({"build":{"bundleID":"b","name":"n","source":"s"},"targets":["a",1]})"),
              std::nullopt);
    EXPECT_EQ(decode<Deployment>(R"({"build":{"bundleID":"b","name":"n"},"targets":[]})"),
              std::nullopt);
}

TEST(Hello, DisplayIsAnUnsigned32BitInteger) {
    Hello hello{.name = "iPhone",
                .model = "iPhone-16-Pro",
                .display = 4294967295u,
                .width = 1179,
                .height = 2556,
                .inches = {2.78, 6.03}};
    EXPECT_EQ(encode(hello), R"({"name":"iPhone","model":"iPhone-16-Pro","display":4294967295,)"
                             R"("width":1179,"height":2556,"inches":[2.78,6.03]})");
    EXPECT_EQ(decode<Hello>(encode(hello)), hello);
    auto withDisplay = [](const std::string& display) {
        return decode<Hello>(R"({"name":"n","model":"","display":)" + display +
                             R"(,"width":1,"height":2,"inches":[1,2.5]})");
    };
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
        {"0", 0u},
        {"4294967295", 4294967295u},
        {"7.0", 7u},
        {"4294967296", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"1e300", std::nullopt},
        {"\"7\"", std::nullopt},
        {"null", std::nullopt},
        {"-0", 0u},
        {"18446744073709551616", std::nullopt},
    };
    for (const auto& [display, expected] : cases) {
        auto decoded = withDisplay(display);
        EXPECT_EQ(decoded ? std::optional(decoded->display) : std::nullopt, expected) << display;
    }
    EXPECT_EQ(decode<Hello>(
                  R"({"name":"n","model":"","display":1,"width":1,"height":2,"inches":[1,"2"]})"),
              std::nullopt);
}

TEST(Hello, APlausibleSizeHasBothSidesFromOneTo8192) {
    const struct {
        std::int64_t width, height;
        bool plausible;
    } cases[] = {
        {1, 1, true},       {8192, 8192, true}, {384, 640, true},
        {0, 640, false},    {384, 0, false},    {8193, 640, false},
        {384, 8193, false}, {-384, 640, false}, {1LL << 40, 1, false},
    };
    for (const auto& [width, height, plausible] : cases) {
        Hello hello;
        hello.width = width;
        hello.height = height;
        EXPECT_EQ(hello.hasPlausibleSize(), plausible) << width << " × " << height;
    }
}

TEST(Hello, NegativeZeroIsWrittenAsZeroSoEqualValuesGiveEqualBytes) {
    Hello a{.name = "n", .model = "m", .display = 1, .width = 2, .height = 3, .inches = {0.0, 1.0}};
    Hello b{
        .name = "n", .model = "m", .display = 1, .width = 2, .height = 3, .inches = {-0.0, 1.0}};
    ASSERT_EQ(a, b);
    EXPECT_EQ(encodeJSON(a), encodeJSON(b));
}

TEST(Records, ArbitraryBytesDoNotDecode) {
    std::string deep(200000, '[');
    std::string deepInUnknownKey = R"({"devices":[],"x":)" + deep;
    std::string deepClosed =
        R"({"devices":[],"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    const std::vector<std::string> inputs = {
        "",
        "null",
        "[]",
        "\"text\"",
        R"({"devices":[])",                     // truncated
        "{\"devices\":[],\"x\":\"\xff\xfe\"}",  // not UTF-8
        "\xc3\x28",
        R"({"devices":[],"x":1e999})",
        deep,
        deepInUnknownKey,
        std::string("{\"devices\":[]}\0", 15),
    };
    for (const auto& input : inputs) {
        EXPECT_EQ(decode<HubState>(input), std::nullopt) << input.substr(0, 40);
        EXPECT_EQ(decode<Hello>(input), std::nullopt);
    }
    EXPECT_EQ(decode<HubState>(deepClosed), std::nullopt)
        << "past the depth limit, even in an unknown key";
}

// A record at a limit decodes; one past it is not even parsed.
TEST(Records, SizeAndDepthHaveLimits) {
    const std::string head = R"({"devices":[],"x":)";
    auto nested = [&](int depth) {  // the record's own object counts as one level
        return head + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    auto sized = [&](std::size_t size) {  // padded with a string
        const std::string shell = head + "\"\"}";
        return head + "\"" + std::string(size - shell.size(), 'a') + "\"}";
    };
    EXPECT_EQ(decode<HubState>(nested(jsonDepthLimit)), HubState{});
    EXPECT_EQ(decode<HubState>(nested(jsonDepthLimit + 1)), std::nullopt);
    EXPECT_EQ(decode<HubState>(head + "\"" + std::string(100, '[') + "\"}"), HubState{})
        << "brackets in strings do not nest";
    EXPECT_EQ(decode<HubState>(sized(jsonSizeLimit)), HubState{});
    EXPECT_EQ(decode<HubState>(sized(jsonSizeLimit + 1)), std::nullopt);
}

TEST(Records, TextThatIsNotUTF8IsRepairedWhenWritten) {
    Build odd{.bundleID = "com.example", .name = "bad \xff name", .source = "s"};
    auto decoded = decode<Build>(encode(odd));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name, "bad \xEF\xBF\xBD name");
}

}  // namespace
}  // namespace kestrow
