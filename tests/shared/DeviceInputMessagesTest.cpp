#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "GoldenVectors.h"
#include "shared/DeviceInputMessages.h"
#include "shared/KeyNames.h"
#include "support/Hex.h"

namespace kestrow {
namespace {

using test::expectGolden;
using test::goldenVectors;
using test::hex;
using test::unhex;

TEST(DeviceInputMessages, EncodeToTheDocumentedBytes) {
    for (const auto& v : goldenVectors("text"))
        expectGolden(TextMessage{v.at("text").get<std::string>()},
                     v.at("bytes").get<std::string>());
    for (const auto& v : goldenVectors("key"))
        expectGolden(KeyMessage{v.at("pressed").get<bool>(), v.at("modifiers").get<std::uint8_t>(),
                                v.at("usage").get<std::uint8_t>(), v.at("name").get<std::string>()},
                     v.at("bytes").get<std::string>());
    for (const auto& v : goldenVectors("touches")) {
        TouchesMessage touches;
        for (const auto& c : v.at("contacts"))
            touches.contacts.push_back({c.at("id").get<std::uint8_t>(),
                                        static_cast<TouchPhase>(c.at("phase").get<int>()),
                                        c.at("x").get<float>(), c.at("y").get<float>()});
        expectGolden(touches, v.at("bytes").get<std::string>());
    }
    for (const auto& v : goldenVectors("clipboard"))
        expectGolden(ClipboardMessage{v.at("text").get<std::string>()},
                     v.at("bytes").get<std::string>());
    for (const auto& v : goldenVectors("media"))
        expectGolden(
            MediaMessage{v.at("name").get<std::string>(), unhex(v.at("file").get<std::string>())},
            v.at("bytes").get<std::string>());
    for (const auto& v : goldenVectors("url"))
        expectGolden(UrlMessage{v.at("url").get<std::string>()}, v.at("bytes").get<std::string>());
}

Bytes filled(std::size_t size, std::uint8_t byte) {
    return Bytes(size, byte);
}

Bytes media(std::size_t nameLength, std::size_t fileLength) {
    return MediaMessage{std::string(nameLength, 'n'), filled(fileLength, 0xAB)}.encode();
}

// Every limit taken at its edge and refused one past it.
TEST(DeviceInputMessages, LimitsHoldAtTheirEdges) {
    EXPECT_TRUE(TextMessage::decode(filled(largestTextPayload, 'a')));
    EXPECT_FALSE(TextMessage::decode(filled(largestTextPayload + 1, 'a')));
    EXPECT_TRUE(ClipboardMessage::decode(filled(largestClipboardPayload, 'a')));
    EXPECT_FALSE(ClipboardMessage::decode(filled(largestClipboardPayload + 1, 'a')));
    EXPECT_TRUE(UrlMessage::decode(toBytes("a:" + std::string(largestUrlPayload - 2, 'b'))));
    EXPECT_FALSE(UrlMessage::decode(toBytes("a:" + std::string(largestUrlPayload - 1, 'b'))));

    const auto largestFile = largestMediaPayload - 2 - largestMediaName;
    auto whole = MediaMessage::decode(media(largestMediaName, largestFile));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->name.size(), largestMediaName);
    EXPECT_EQ(whole->bytes.size(), largestFile);
    EXPECT_FALSE(MediaMessage::decode(media(largestMediaName, largestFile + 1)));
    EXPECT_FALSE(MediaMessage::decode(media(largestMediaName + 1, 1)));

    TouchesMessage five;
    for (std::uint8_t id = 0; id < mostContacts; ++id)
        five.contacts.push_back({id, TouchPhase::moved, 0.5f, 0.5f});
    EXPECT_EQ(TouchesMessage::decode(five.encode()), five);
    TouchesMessage six = five;
    six.contacts.push_back({9, TouchPhase::moved, 0.5f, 0.5f});
    EXPECT_FALSE(TouchesMessage::decode(six.encode()));

    for (std::uint8_t usage : {firstKeyUsage, lastKeyUsage}) {
        const KeyMessage key{true, 0xFF, usage, ""};
        EXPECT_EQ(KeyMessage::decode(key.encode()), key);
    }
}

TEST(DeviceInputMessages, PayloadsOutsideTheirChecksDecodeToNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const Bytes repeated =
        TouchesMessage{{{3, TouchPhase::down, 0, 0}, {3, TouchPhase::down, 1, 1}}}.encode();
    struct Case {
        const char* what;
        bool decodes;
    };
    const std::vector<Case> cases = {
        {"empty text", TextMessage::decode({}).has_value()},
        {"text with NUL", TextMessage::decode(unhex("610062")).has_value()},
        {"text not UTF-8", TextMessage::decode(unhex("61c0af")).has_value()},
        {"text of a lone surrogate", TextMessage::decode(unhex("eda080")).has_value()},
        {"clipboard not UTF-8", ClipboardMessage::decode(unhex("ff")).has_value()},
        {"key pressed byte 2", KeyMessage::decode(unhex("02000004")).has_value()},
        {"key form 2", KeyMessage::decode(unhex("01000204")).has_value()},
        {"key usage below the keys", KeyMessage::decode(unhex("01000003")).has_value()},
        {"key usage past the modifiers", KeyMessage::decode(unhex("010000e8")).has_value()},
        {"key usage form too long", KeyMessage::decode(unhex("0100000404")).has_value()},
        {"key unknown name", KeyMessage::decode(toBytes("\x01\x00\x01Hyper")).has_value()},
        {"key too short", KeyMessage::decode(unhex("010000")).has_value()},
        {"touches none", TouchesMessage::decode(unhex("00")).has_value()},
        {"touches empty", TouchesMessage::decode({}).has_value()},
        {"touches short", TouchesMessage::decode(unhex("0101003e8000003f4000")).has_value()},
        {"touches phase 3", TouchesMessage::decode(unhex("0101033e8000003f400000")).has_value()},
        {"touches repeated identifier", TouchesMessage::decode(repeated).has_value()},
        {"touches NaN",
         TouchesMessage::decode(TouchesMessage{{{1, TouchPhase::down, nan, 0}}}.encode())
             .has_value()},
        {"touches infinite",
         TouchesMessage::decode(TouchesMessage{{{1, TouchPhase::up, 0, -infinity}}}.encode())
             .has_value()},
        {"media no file", MediaMessage::decode(unhex("000161")).has_value()},
        {"media no name", MediaMessage::decode(unhex("000061")).has_value()},
        {"media name past the end", MediaMessage::decode(unhex("00096161")).has_value()},
        {"media one byte", MediaMessage::decode(unhex("00")).has_value()},
        {"media name with NUL", MediaMessage::decode(unhex("0002610062")).has_value()},
        {"media name not UTF-8", MediaMessage::decode(unhex("0001ff62")).has_value()},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.decodes) << c.what;
}

TEST(DeviceInputMessages, OnlyAnAbsoluteUrlWithASchemeIsAUrl) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://example.com/a?b=c", true},
        {"mailto:someone@example.com", true},
        {"x-app+v1.2:open", true},
        {"tel:+1", true},
        {"https://example.com/\u00e9", true},
        {"", false},
        {"example.com", false},    // no scheme
        {"/etc/passwd", false},    // a path
        {":nothing", false},       // empty scheme
        {"1http://x", false},      // scheme starts with a digit
        {"ht tp://x", false},      // space in the scheme
        {"https:", false},         // nothing after the scheme
        {"https://a b", false},    // a space would split a command line
        {"https://a\nb", false},   // so would a line break in a log
        {"https://a\x7f", false},  // a control character
        {"-o:x", false},           // an option, not a scheme
    };
    for (const auto& [url, absolute] : cases) {
        EXPECT_EQ(isAbsoluteUrl(url), absolute) << url;
        EXPECT_EQ(UrlMessage::decode(toBytes(url)).has_value(), absolute) << url;
    }
    EXPECT_FALSE(UrlMessage::decode(unhex("683a80")));  // not UTF-8
}

TEST(KeyNames, NamesAndCombinationsGiveTheirUsages) {
    const std::vector<std::pair<std::string, std::optional<KeyCombination>>> cases = {
        {"Return", KeyCombination{0x00, 0x28}},
        {"tab", KeyCombination{0x00, 0x2B}},
        {"Escape", KeyCombination{0x00, 0x29}},
        {"Backspace", KeyCombination{0x00, 0x2A}},
        {"Left", KeyCombination{0x00, 0x50}},
        {"Up", KeyCombination{0x00, 0x52}},
        {"F1", KeyCombination{0x00, 0x3A}},
        {"F12", KeyCombination{0x00, 0x45}},
        {"0", KeyCombination{0x00, 0x27}},
        {"9", KeyCombination{0x00, 0x26}},
        {"Command-A", KeyCombination{0x08, 0x04}},
        {"Command-Shift-Z", KeyCombination{0x0A, 0x1D}},
        {"ctrl-alt-Delete", KeyCombination{0x05, 0x4C}},
        {"F13", std::nullopt},
        {"F0", std::nullopt},
        {"Command-", std::nullopt},
        {"-A", std::nullopt},
        {"Command--A", std::nullopt},
        {"A-Command", std::nullopt},
        {"Hyper-A", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, combination] : cases)
        EXPECT_EQ(keyCombinationOf(text), combination) << text;
}

}  // namespace
}  // namespace kestrow
