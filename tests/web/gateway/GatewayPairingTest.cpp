// A browser's pairing and sealed messages through the gateway, to a stand-in host
// that records what reaches it.
#include <gtest/gtest.h>

#include "GatewayFixture.h"
#include "ServiceStandIns.h"
#include "TestBrowser.h"
#include "shared/ControlMessages.h"
#include "shared/Kind.h"
#include "support/TestSupport.h"
#include "web/crypto/BrowserPairing.h"
#include "web/gateway/WaitingStarts.h"

namespace kestrow::web {
namespace {

using namespace std::chrono_literals;

const std::string udid = "0C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F5";

Bytes versionPayload(const std::string& text) {
    return toBytes(text);
}

class GatewayPairingTest : public ::testing::Test {
  protected:
    PreSharedKey key = test::keyOf("ABCD2345");
    // Declared after key because members are initialised in order and startGateway reads the key.
    test::RunningGateway running = test::startGateway(key);
};

TEST_F(GatewayPairingTest, ARightCodeRelaysSealedMessagesBothWays) {
    // Host and gateway share the fixture's key, and the browser names the host by the same UDID,
    // so the gateway can match all three.
    test::StandInHost host(udid, key);
    test::TestBrowser browser(running.port);
    ASSERT_TRUE(browser.pair(key, "host " + udid));
    EXPECT_TRUE(browser.gatewayProved());
    browser.sendSealed(toByte(Kind::version), versionPayload("2 0.3.0 viewers,touches,unknown"));
    auto version = browser.receiveSealed();
    ASSERT_TRUE(version);
    EXPECT_EQ(version->first, toByte(Kind::version));
    const VersionMessage answer = VersionMessage::decode(version->second);
    EXPECT_EQ(answer.wire, 2);
    EXPECT_TRUE(answer.features.empty()) << "the stand-in names no features";

    const Bytes tap = TouchMessage{TouchPhase::down, 0.25f, 0.75f}.encode();
    browser.sendSealed(toByte(Kind::touch), tap);
    // The touch travels on after sendSealed returns, so the test polls for it instead of looking
    // once.
    ASSERT_TRUE(test::eventually([&] { return !host.input().empty(); }, 20s));
    EXPECT_EQ(host.input().front(), (std::pair{toByte(Kind::touch), tap}));
}

TEST_F(GatewayPairingTest, AWrongCodeIsRefused) {
    test::TestBrowser browser(running.port);
    // pair() succeeds even with the wrong key: it reports that the messages were exchanged, while
    // gatewayProved() tells whether the gateway showed the same key. The refusal comes only after
    // the browser's confirm.
    ASSERT_TRUE(browser.pair(test::keyOf("WXYZ6789"), "hub"));
    EXPECT_FALSE(browser.gatewayProved());
    auto refused = browser.receive();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->text);
    EXPECT_EQ(asText(refused->bytes), "refused");
    EXPECT_TRUE(browser.ends());
}

// Each of these ends the connection before anything reaches the service.
TEST_F(GatewayPairingTest, WhatBreaksThePairingEndsTheConnection) {
    test::StandInHost host(udid, key);
    struct Case {
        std::string name;
        std::function<void(test::TestBrowser&)> send;
    };
    // The host stays announced under udid during all cases, so the empty input at the end covers
    // every one of them.
    const std::vector<Case> cases = {
        {"a start of 1,025 bytes",
         [](test::TestBrowser& b) {
             Bytes start(1025, 0x20);
             start[0] = 2;
             b.sendBinary(start);
         }},
        {"a start for no service",
         [](test::TestBrowser& b) {
             Bytes start(33 + 5, 0x41);
             start[0] = 2;
             b.sendBinary(start);
         }},
        {"a text message", [](test::TestBrowser& b) { b.sendText("start"); }},
        {"a confirm first", [](test::TestBrowser& b) { b.sendBinary(Bytes(33, 4)); }},
        {"nothing within 10 seconds", [](test::TestBrowser&) {}},
    };
    for (const Case& c : cases) {
        test::TestBrowser browser(running.port);
        // The gateway speaks first, so the offer arrives even in the case that sends nothing.
        // Reading it here also shows that the connection was up before the case broke it.
        ASSERT_TRUE(browser.receive()) << c.name << ": the offer";
        c.send(browser);
        EXPECT_TRUE(browser.ends()) << c.name;
    }
    EXPECT_TRUE(host.input().empty());
}

TEST_F(GatewayPairingTest, AMessageThatDoesNotOpenEndsItAndNothingReachesTheService) {
    test::StandInHost host(udid, key);
    struct Case {
        std::string name;
        std::function<Bytes(test::TestBrowser&)> message;
    };
    const Bytes tap = TouchMessage{TouchPhase::down, 0.5f, 0.5f}.encode();
    // Each entry builds its message on an already paired browser and leaves the last send to the
    // loop, which can then compare the host's input before and after it.
    const std::vector<Case> cases = {
        {"a flipped bit",
         [&](test::TestBrowser& b) {
             Bytes sealed = b.sealedBytes(toByte(Kind::touch), tap);
             // Flips a single bit in the fourth byte, leaving the length as it was.
             sealed[3] ^= 0x10;
             return sealed;
         }},
        {"a replayed message",
         [&](test::TestBrowser& b) {
             // Its first copy is a right one, and reaches the host.
             const std::size_t before = host.input().size();
             Bytes sealed = b.sealedBytes(toByte(Kind::touch), tap);
             b.sendBinary(sealed);
             // Waits for the first copy to be recorded. Otherwise it could arrive after the loop
             // has read its count and look like the replay getting through.
             EXPECT_TRUE(test::eventually([&] { return host.input().size() == before + 1; }));
             return sealed;
         }},
        {"a sealed message of 1 MiB and a byte",
         [](test::TestBrowser& b) {
             // kind + payload + tag: 1 + 1,048,560 + 16 bytes
             return b.sealedBytes(toByte(Kind::button), Bytes(1024 * 1024 - 16, 0));
         }},
        // What the service's Wire would refuse; the client's Wire would drop it unsent.
        {"a kind of a feature not in use",
         [](test::TestBrowser& b) { return b.sealedBytes(toByte(Kind::touches), Bytes(51, 0)); }},
        {"a kind no feature adds",
         [](test::TestBrowser& b) {
             return b.sealedBytes(200, Bytes{1, 2});
         }},
    };
    std::size_t relayed = 0;  // what the host had before the message
    // Every case needs a fresh browser, since the one before has lost its connection. The host is
    // shared and keeps its records, so counts are compared and not expected to be zero.
    for (const Case& c : cases) {
        test::TestBrowser browser(running.port);
        ASSERT_TRUE(browser.pair(key, "host " + udid)) << c.name;
        // Only viewers is named here, which is what makes touches a feature not in use in the
        // later case.
        browser.sendSealed(toByte(Kind::version), versionPayload("2 0.3.0 viewers"));
        ASSERT_TRUE(browser.receiveKind(toByte(Kind::version))) << c.name;
        // Built before the count is taken, because the replay case sends one valid copy while
        // building.
        const Bytes message = c.message(browser);
        relayed = host.input().size();
        browser.sendBinary(message);
        // Waiting for the end first gives a message that slipped through time to show up in the
        // count.
        EXPECT_TRUE(browser.ends()) << c.name;
        EXPECT_EQ(host.input().size(), relayed) << c.name;
    }
}

// Five wrong codes within a minute from one address: the next starts wait for their
// answer, sixteen of them at most; one more is refused at once.
TEST(GatewayThrottleTest, StartsBeyondFiveFailedPairingsAMinuteWaitSixteenAtMost) {
    const PreSharedKey key = test::keyOf("ABCD2345");
    web::GatewaySetup setup;
    // The clock stands still, so the five failures never grow old enough to stop counting, however
    // long the pairings take.
    const auto frozen = std::chrono::steady_clock::now();
    setup.clock = [frozen] { return frozen; };  // every failure in the same minute
    auto running = test::startGateway(key, {}, std::move(setup));
    for (int failure = 0; failure < 5; ++failure) {
        test::TestBrowser browser(running.port);
        ASSERT_TRUE(browser.pair(test::keyOf("WXYZ6789"), "hub"));
        // Reading the refusal makes sure this failure has been dealt with before the next browser
        // begins.
        auto refused = browser.receive();
        ASSERT_TRUE(refused && refused->text) << failure;
    }
    std::vector<std::unique_ptr<test::TestBrowser>> waiting;
    // Sends a right start and returns without waiting for the answer, where pair() would block on
    // it. The caller must keep the browser, as its destructor closes the socket and the start
    // would no longer be waiting.
    auto startOne = [&] {
        auto browser = std::make_unique<test::TestBrowser>(running.port);
        BrowserPairing pairing(key, "hub");
        auto offer = browser->receive();
        EXPECT_TRUE(offer);
        if (offer) browser->sendBinary(pairing.start(offer->bytes).value());
        return browser;
    };
    for (std::size_t start = 0; start < WaitingStarts::perAddress; ++start)
        waiting.push_back(startOne());
    // Silence is the expected result: these starts carry the right key, so without the throttle an
    // answer would come well within 3 seconds.
    EXPECT_FALSE(waiting.front()->receive(3s)) << "answered at once";
    auto oneMore = startOne();
    auto refused = oneMore->receive();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->text);
    EXPECT_EQ(asText(refused->bytes), "refused");
    EXPECT_TRUE(oneMore->ends());
    // The refused start must not have released the last of those already waiting.
    EXPECT_FALSE(waiting.back()->receive(1s)) << "still waiting";
}

// A browser that stops reading while its service sends: what waits for it is bounded.
TEST_F(GatewayPairingTest, ABrowserThatStopsReadingIsDroppedPast40MB) {
    // 8 MB back for each touch, in steps the host's own send limit lets through.
    constexpr int answers = 8;
    constexpr int touches = 8;
    // Each touch brings 8 answers of 1,000,000 bytes, so 8 touches ask for 64 MB, well past the 40
    // MB at which the browser is dropped.
    test::StandInHost host(udid, key, answers, 1'000'000);
    test::TestBrowser browser(running.port);
    ASSERT_TRUE(browser.pair(key, "host " + udid));
    browser.sendSealed(toByte(Kind::version), versionPayload("2 0.3.0 viewers"));
    ASSERT_TRUE(browser.receiveKind(toByte(Kind::version)));
    const Bytes tap = TouchMessage{TouchPhase::down, 0.5f, 0.5f}.encode();
    // Stops early once the gateway has let the connection go, since further touches would reach
    // nobody.
    for (int touch = 1; touch <= touches && running.gateway->connections() != 0; ++touch) {
        browser.sendSealed(toByte(Kind::touch), tap);
        // The result is left unchecked: if the connection is dropped while this touch is on its
        // way, the host's count never gets there and the wait just runs out.
        test::eventually([&] { return host.input().size() == static_cast<std::size_t>(touch); },
                         10s);
    }
    // Never read meanwhile: the gateway lets the connection go.
    EXPECT_TRUE(test::eventually([&] { return running.gateway->connections() == 0; }, 60s));
    // Messages already sent before the drop can still be read, so some may arrive, but fewer than
    // the 64 asked for.
    int received = 0;
    while (browser.receiveKind(toByte(Kind::devices), 10s)) ++received;
    EXPECT_LT(received, answers * touches);
    // receiveKind also gives up on a timeout, so this confirms that the loop stopped because the
    // connection ended.
    EXPECT_TRUE(browser.ends(1s));
}

}  // namespace
}  // namespace kestrow::web
