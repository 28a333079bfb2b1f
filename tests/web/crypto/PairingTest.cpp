/*
 * Runs the pairing between a browser and a gateway in memory, by handing each side's messages to
 * the other. The order is fixed: the gateway offers, the browser starts, the gateway answers, the
 * browser finishes with a confirm, and the gateway checks it. Success leaves both sides with a
 * sealed channel; malformed or repeated steps come back as an empty optional, and a failed step
 * ends that side's pairing for good. This is why the tests build new objects for each case.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "WebCryptoTestSupport.h"
#include "web/crypto/BrowserPairing.h"
#include "web/crypto/GatewayPairing.h"
#include "web/crypto/ServiceName.h"

namespace kestrow::web {
namespace {

using test::hex;
using test::unhex;
using test::vector;

// Read during static initialisation, which works because the vectors are parsed on first use
// inside a function, not held in another namespace-scope object.
const auto pairingKey = test::key32(vector("PRS"));
const std::string gatewayName = "kestrow-web 0.1.0";
const std::string aHost = "host 5B1E2C3D-4F50-6172-8394-A5B6C7D8E9F0";

// Turns a failed open into empty bytes, so that a comparison fails instead of reading an empty
// optional. It cannot tell a failure from an empty plaintext, so use it where the expected text is
// not empty.
Bytes seen(const std::optional<Bytes>& bytes) {
    return bytes.value_or(Bytes{});
}

TEST(BrowserPairing, ReproducesTheKnownAnswersOnBothSides) {
    const Bytes sid = vector("sid");
    Sid fixedSid{};
    std::copy(sid.begin(), sid.end(), fixedSid.begin());
    const Bytes ada = vector("ADa");
    // With the sid and both scalars given, nothing random is left, and each message can be
    // compared byte for byte.
    GatewayPairing gateway(pairingKey, std::string(asText(vector("ADb"))), fixedSid,
                           test::scalarOf(vector("yb")));
    BrowserPairing browser(pairingKey, std::string(asText(ada)), test::scalarOf(vector("ya")));

    EXPECT_EQ(hex(generator(vector("PRS"), vector("CI"), sid).view()), hex(vector("generator")));
    EXPECT_EQ(hex(gateway.offer()), hex(vector("offer")));
    const std::optional<Bytes> start = browser.start(gateway.offer());
    ASSERT_TRUE(start);
    EXPECT_EQ(hex(*start), hex(vector("start")));
    auto started = gateway.start(*start);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->service, asText(ada));
    EXPECT_EQ(hex(started->answer), hex(vector("answer")));
    auto finished = browser.finish(started->answer);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished->gatewayProved);
    EXPECT_EQ(hex(finished->confirm), hex(vector("confirm")));
    auto channel = gateway.confirm(finished->confirm);
    ASSERT_TRUE(channel);
    ASSERT_TRUE(finished->channel);
    EXPECT_FALSE(browser.start(gateway.offer())) << "no start after the pairing finished";

    const Bytes plaintext = vector("plaintext");
    // These must stay the first seals of each channel, because the message count goes into the
    // sealing and a later seal of the same plaintext gives other bytes.
    EXPECT_EQ(hex(finished->channel->seal(plaintext)), hex(vector("sealedAB")));
    EXPECT_EQ(hex(channel->seal(plaintext)), hex(vector("sealedBA")));
    EXPECT_EQ(hex(seen(channel->open(vector("sealedAB")))), hex(plaintext));
    EXPECT_EQ(hex(seen(finished->channel->open(vector("sealedBA")))), hex(plaintext));
}

struct Paired {
    SealedChannel browser;
    SealedChannel gateway;
};

// One pairing with random sid and scalars; the browser holds browserKey.
std::optional<Paired> pair(std::span<const std::uint8_t, 32> browserKey, bool* gatewayProved) {
    GatewayPairing gateway(pairingKey, gatewayName);
    BrowserPairing browser(browserKey, "hub");
    const auto start = browser.start(gateway.offer());
    auto started = start ? gateway.start(*start) : std::nullopt;
    if (!started) return std::nullopt;
    EXPECT_EQ(started->service, "hub");
    auto finished = browser.finish(started->answer);
    if (!finished) return std::nullopt;
    *gatewayProved = finished->gatewayProved;
    // The flag is already written by now, so the caller learns whether the gateway proved itself
    // even when this step returns nothing.
    auto channel = gateway.confirm(finished->confirm);
    if (!channel || !finished->channel) return std::nullopt;
    return Paired{std::move(*finished->channel), std::move(*channel)};
}

TEST(BrowserPairing, PairsAndSealsBothWays) {
    bool proved = false;
    auto paired = pair(pairingKey, &proved);
    ASSERT_TRUE(paired);
    EXPECT_TRUE(proved);
    // Several rounds on one pair of channels show that both directions keep their counts in step.
    for (int round = 0; round < 3; ++round) {
        // The literal is split after the escape because a hex escape takes in every hex digit that
        // follows: unsplit, the 2 would become part of it.
        const Bytes up = toBytes(
            "\x0f"
            "2 0.3.0 viewers " +
            std::to_string(round));
        // 70,000 bytes is more than a 16-bit length can hold.
        const Bytes down = Bytes(70000, static_cast<std::uint8_t>(round));
        EXPECT_EQ(seen(paired->gateway.open(paired->browser.seal(up))), up);
        EXPECT_EQ(seen(paired->browser.open(paired->gateway.seal(down))), down);
    }
}

TEST(BrowserPairing, AWrongKeyIsRefusedOnBothSides) {
    auto wrongKey = pairingKey;
    wrongKey[31] ^= 1;
    GatewayPairing gateway(pairingKey, gatewayName);
    BrowserPairing browser(wrongKey, "hub");
    // The start still succeeds, since a share looks the same whatever key it was made with. The
    // mismatch comes out only when the proofs are compared.
    const auto started = gateway.start(browser.start(gateway.offer()).value());
    ASSERT_TRUE(started);
    auto finished = browser.finish(started->answer);
    ASSERT_TRUE(finished);
    EXPECT_FALSE(finished->gatewayProved);
    EXPECT_FALSE(finished->channel) << "no channel to a gateway that did not prove the key";
    // The browser sends its confirm all the same, so that the gateway counts it.
    EXPECT_EQ(finished->confirm.size(), 33u);
    EXPECT_FALSE(gateway.confirm(finished->confirm));
}

// A gateway that offered, and the start a browser with the same key would send.
struct Offered {
    GatewayPairing gateway{pairingKey, gatewayName};
    BrowserPairing browser{pairingKey, aHost};
    // Has to stay the last member: members are initialised in the order of declaration, and this
    // one uses both the gateway and the browser.
    Bytes start = browser.start(gateway.offer()).value();
};

TEST(GatewayPairing, EndsOnAStartOfTheWrongTypeLengthSizeOrShare) {
    const Bytes ya(32, 0x11);
    struct Case {
        const char* what;
        std::function<Bytes(Bytes)> change;
    };
    // The real start has 1 type byte, 32 bytes of share and 41 bytes of service, 74 in all, so the
    // resizes to 35, 234 and 1,025 cut the first short and pad the others. In each lambda the
    // comma operator makes the changed message the returned value.
    const Case cases[] = {
        {"empty", [](Bytes) { return Bytes{}; }},
        {"type 4", [](Bytes m) { return m[0] = 4, m; }},
        {"type 0", [](Bytes m) { return m[0] = 0, m; }},
        {"service of 2 bytes", [](Bytes m) { return m.resize(1 + 32 + 2), m; }},
        {"service of 201 bytes", [](Bytes m) { return m.resize(1 + 32 + 201, 'x'), m; }},
        {"1,025 bytes", [](Bytes m) { return m.resize(1025, 'x'), m; }},
        {"identity Ya", [](Bytes m) { return std::fill_n(m.begin() + 1, 32, 0), m; }},
        {"Ya no element", [](Bytes m) { return std::fill_n(m.begin() + 1, 32, 0xff), m; }},
    };
    for (const Case& c : cases) {
        Offered offered;
        EXPECT_FALSE(offered.gateway.start(c.change(offered.start))) << c.what;
        // Nothing goes on after it, not even the real start.
        EXPECT_FALSE(offered.gateway.start(offered.start)) << c.what;
    }
}

TEST(GatewayPairing, ServesOnlyTheHubOrAHostOfAUuidShapedUdid) {
    const std::string udid = aHost.substr(5);
    // The explicit length 4 keeps the NUL in its string; without it the string would end there and
    // be a plain "hub". The name ending in c3 a9 still has 36 bytes after "host ", so a check of
    // the length alone would let it through.
    const std::pair<std::string, bool> cases[] = {
        {"hub", true},
        {aHost, true},
        {"host 5b1e2c3d-4f50-6172-8394-a5b6c7d8e9f0", true},
        {"host 5b1E2c3D-4f50-6172-8394-A5b6c7d8E9f0", true},
        {"Hub", false},
        {"hub ", false},
        {" hub", false},
        {std::string("hub\0", 4), false},
        {"host hub", false},
        {"Host " + udid, false},
        {"host  " + udid, false},
        {"host\t" + udid, false},
        {"host" + udid, false},
        {"host " + udid + " ", false},
        {"host {" + udid + "}", false},
        {"host " + udid.substr(0, 35), false},
        {"host " + udid + "0", false},
        {"host 5B1E2C3D4F5061728394A5B6C7D8E9F0", false},
        {"host 5B1E2C3-D4F50-6172-8394-A5B6C7D8E9F0", false},
        {"host 5B1E2C3G-4F50-6172-8394-A5B6C7D8E9F0", false},
        {"host " + std::string(200, 'x'), false},
        // Not UTF-8 at all, or UTF-8 that only looks like a UDID.
        {"hub\xff", false},
        {"h\xc3ub", false},
        {"host \xc0\xaf" + udid.substr(1), false},
        {"host 5B1E2C3D-4F50-6172-8394-A5B6C7D8E9\xc3\xa9", false},
        {"host \xef\xbc\x95"
         "B1E2C3D-4F50-6172-8394-A5B6C7D8E9F0",
         false},
    };
    for (const auto& [service, served] : cases) {
        EXPECT_EQ(isServiceName(bytesOf(service)), served) << service;
        // The gateway's start refuses what is not served, and answers what is.
        Offered offered;
        // Keeps the type and the valid share and swaps only the service, so the name alone
        // decides. The browser made this start for another service, but the gateway cannot notice
        // that yet; only the confirm would show it.
        Bytes start(offered.start.begin(), offered.start.begin() + 1 + pointSize);
        start.insert(start.end(), service.begin(), service.end());
        const auto started = offered.gateway.start(start);
        EXPECT_EQ(started.has_value(), served) << service;
        if (started) {
            EXPECT_EQ(started->service, service);
        }
    }
}

TEST(BrowserPairing, AManInTheMiddleCannotReRouteTheConnection) {
    // Each change a man in the middle could make on the way; neither side pairs.
    struct Case {
        const char* what;
        // Edits made in place to the three messages on their way; the confirm is passed on
        // unchanged.
        std::function<void(Bytes&)> offer, start, answer;
    };
    const auto same = [](Bytes&) {};
    // The edits leave every message well formed, so that the proofs and not the parsers have to
    // catch them. Byte 5 of the offer lies in the sid, after type and version. Flipping the low
    // bit of the last character turns the host's final 0 into 1, which is still a hex digit, and
    // likewise changes the gateway's name from 0.1.0 to 0.1.1.
    const Case cases[] = {
        {"another sid", [](Bytes& m) { m[5] ^= 1; }, same, same},
        {"another service (ADa)", same,
         [](Bytes& m) {
             m.resize(1 + pointSize);
             const std::string other = "hub";
             m.insert(m.end(), other.begin(), other.end());
         },
         same},
        {"another host (ADa)", same, [](Bytes& m) { m.back() ^= 1; }, same},
        {"another gateway name (ADb)", same, same, [](Bytes& m) { m.back() ^= 1; }},
    };
    for (const Case& c : cases) {
        GatewayPairing gateway(pairingKey, gatewayName);
        BrowserPairing browser(pairingKey, aHost);
        Bytes offer = gateway.offer();
        c.offer(offer);
        Bytes start = browser.start(offer).value();
        c.start(start);
        auto started = gateway.start(start);
        // Being accepted here is expected: neither side can yet compare what it saw with what the
        // other sent.
        ASSERT_TRUE(started) << c.what;
        c.answer(started->answer);
        const auto finished = browser.finish(started->answer);
        ASSERT_TRUE(finished) << c.what;
        // The sid goes into the generator and both names go into the session key, so a difference
        // in any of them leaves the two sides with different keys and proofs that do not match.
        EXPECT_FALSE(finished->gatewayProved) << c.what;
        EXPECT_FALSE(finished->channel) << c.what;
        EXPECT_FALSE(gateway.confirm(finished->confirm)) << c.what;
    }
}

TEST(GatewayPairing, RefusesAConfirmOfTheWrongTypeLengthOrOrder) {
    Offered first;
    // 33 bytes is the length of a real confirm, so it is not the length that gets this one
    // refused.
    EXPECT_FALSE(first.gateway.confirm(Bytes(33, 4))) << "a confirm before any start";

    struct Case {
        const char* what;
        std::function<Bytes(Bytes)> change;
    };
    const Case cases[] = {
        {"type 2", [](Bytes m) { return m[0] = 2, m; }},
        {"32 bytes", [](Bytes m) { return m.pop_back(), m; }},
        {"34 bytes", [](Bytes m) { return m.push_back(0), m; }},
        {"a flipped bit", [](Bytes m) { return m[9] ^= 0x10, m; }},
    };
    for (const Case& c : cases) {
        Offered offered;
        auto started = offered.gateway.start(offered.start);
        ASSERT_TRUE(started);
        const Bytes confirm = offered.browser.finish(started->answer).value().confirm;
        EXPECT_FALSE(offered.gateway.confirm(c.change(confirm))) << c.what;
        // The untouched confirm would have been right, so its refusal shows that one wrong try
        // uses up the pairing. Without that, a peer could go on guessing on a single connection.
        EXPECT_FALSE(offered.gateway.confirm(confirm)) << c.what << ": no second try";
    }
    // Success uses the pairing up too: the same confirm must not yield a second channel, which
    // would start again with the same keys and counts.
    Offered twice;
    const Bytes confirm =
        twice.browser.finish(twice.gateway.start(twice.start).value().answer).value().confirm;
    EXPECT_TRUE(twice.gateway.confirm(confirm));
    EXPECT_FALSE(twice.gateway.confirm(confirm)) << "a second confirm";
}

TEST(BrowserPairing, EndsOnAnOfferOrAnswerOfTheWrongForm) {
    GatewayPairing gateway(pairingKey, gatewayName);
    const Bytes offer = gateway.offer();
    // The bad offers are an empty one, one a byte short, one with another version in byte 1 and
    // one with another type in byte 0. The lambdas are called on the spot to build the last two.
    for (const Bytes& bad : {Bytes{}, Bytes(offer.begin(), offer.end() - 1),
                             [&] {
                                 Bytes m = offer;
                                 return m[1] = 2, m;
                             }(),
                             [&] {
                                 Bytes m = offer;
                                 return m[0] = 3, m;
                             }()}) {
        BrowserPairing browser(pairingKey, "hub");
        EXPECT_FALSE(browser.start(bad)) << hex(bad);
        EXPECT_FALSE(browser.start(offer)) << hex(bad) << ": no second try";
    }

    struct Case {
        const char* what;
        std::function<Bytes(Bytes)> change;
    };
    // An answer has 64 bytes between its type and the gateway's name, the first 32 of them Yb.
    // Cutting it to 65 bytes therefore leaves an empty name, and 130 bytes gives a name one byte
    // over the limit of 64.
    const Case cases[] = {
        {"type 4", [](Bytes m) { return m[0] = 4, m; }},
        {"no name", [](Bytes m) { return m.resize(1 + 64), m; }},
        {"a name of 65 bytes", [](Bytes m) { return m.resize(1 + 64 + 65, 'x'), m; }},
        {"identity Yb", [](Bytes m) { return std::fill_n(m.begin() + 1, 32, 0), m; }},
        {"Yb no element", [](Bytes m) { return std::fill_n(m.begin() + 1, 32, 0xff), m; }},
    };
    for (const Case& c : cases) {
        GatewayPairing each(pairingKey, gatewayName);
        BrowserPairing browser(pairingKey, "hub");
        // A fresh gateway makes a real answer for this browser, so the change applied next is the
        // only reason to refuse it.
        const Bytes answer = each.start(browser.start(each.offer()).value()).value().answer;
        EXPECT_FALSE(browser.finish(c.change(answer))) << c.what;
        EXPECT_FALSE(browser.finish(answer)) << c.what << ": no second try";
    }
}

// Bad names given by the program itself throw from the constructors, unlike bad messages from the
// peer, which give an empty optional. The bounds are tried from just outside: 0 and 65 bytes for
// the gateway's name, 2 and 201 for the service.
TEST(GatewayPairing, ItsNameAndTheServiceMustFit) {
    EXPECT_THROW(GatewayPairing(pairingKey, ""), std::invalid_argument);
    EXPECT_THROW(GatewayPairing(pairingKey, std::string(65, 'n')), std::invalid_argument);
    EXPECT_NO_THROW(GatewayPairing(pairingKey, std::string(64, 'n')));
    EXPECT_THROW(BrowserPairing(pairingKey, "hu"), std::invalid_argument);
    EXPECT_THROW(BrowserPairing(pairingKey, std::string(201, 's')), std::invalid_argument);
}

TEST(GatewayPairing, EachConnectionHasItsOwnSid) {
    // Type and version are the same in both offers, so a difference can come only from the sid.
    EXPECT_NE(GatewayPairing(pairingKey, gatewayName).offer(),
              GatewayPairing(pairingKey, gatewayName).offer());
}

}  // namespace
}  // namespace kestrow::web
