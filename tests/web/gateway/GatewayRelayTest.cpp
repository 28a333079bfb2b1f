// The gateway relaying a paired browser to the real hub and to a real streaming
// host of the stand-in kit.
#include <gtest/gtest.h>

#include "GatewayFixture.h"
#include "RunningHub.h"
#include "ServiceStandIns.h"
#include "SimkitFixture.h"
#include "StreamingProcess.h"
#include "TestBrowser.h"
#include "shared/ControlMessages.h"
#include "shared/Hello.h"
#include "shared/HubState.h"
#include "shared/Kind.h"
#include "shared/VideoPayloads.h"

namespace kestrow::web {
namespace {

using namespace std::chrono_literals;

TEST(GatewayRelayTest, APairedBrowserGetsTheHubsDevicesSealed) {
    test::RunningHub hub;
    ASSERT_TRUE(hub.ready()) << hub.terminal();
    const PreSharedKey key = test::keyOf(hub.code());
    // The hub's name is read from the registry, so this must come after hub.ready().
    auto running = test::startGateway(key, test::announcedHubName());
    test::TestBrowser browser(running.port);
    ASSERT_TRUE(browser.pair(key, "hub"));
    EXPECT_TRUE(browser.gatewayProved());
    // Nothing but the version message is sent: the devices must arrive without being asked for.
    browser.sendSealed(toByte(Kind::version), toBytes("2 0.3.0 viewers,keys"));
    auto version = browser.receiveKind(toByte(Kind::version));
    ASSERT_TRUE(version);
    EXPECT_EQ(VersionMessage::decode(*version).wire, 2);
    // Skips messages of other kinds that come first, so the test does not depend on their order.
    auto devices = browser.receiveKind(toByte(Kind::devices));
    ASSERT_TRUE(devices) << hub.terminal();
    auto state = decodeJSON<HubState>(*devices);
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->devices.empty());
}

TEST(GatewayRelayTest, AStreamArrivesThroughTheGatewayAndATouchReachesTheDevice) {
    test::BootedDevice phone("iPhone 16 Pro");
    test::StreamingProcess stream(phone.udid());
    // Waits for the host to be ready before any browser asks for it by UDID.
    ASSERT_TRUE(stream.logs("Ready to stream")) << stream.logged();
    const PreSharedKey key = test::pairingKey();
    auto running = test::startGateway(key);
    test::TestBrowser browser(running.port);
    ASSERT_TRUE(browser.pair(key, "host " + phone.udid()));
    browser.sendSealed(toByte(Kind::version), toBytes("2 0.3.0 viewers,touches"));
    auto version = browser.receiveKind(toByte(Kind::version));
    ASSERT_TRUE(version);
    const VersionMessage answer = VersionMessage::decode(*version);
    EXPECT_EQ(answer.features, (std::vector<std::string>{"viewers", "touches"}));

    // From here receiveSealed is used and not receiveKind, which would skip other kinds: hello,
    // config and frame must follow each other in this order with nothing in between.
    auto hello = browser.receiveSealed();
    ASSERT_TRUE(hello) << stream.logged();
    EXPECT_EQ(hello->first, toByte(Kind::hello));
    auto greeting = decodeJSON<Hello>(hello->second);
    ASSERT_TRUE(greeting);
    EXPECT_EQ(greeting->name, "iPhone 16 Pro");
    auto config = browser.receiveSealed();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->first, toByte(Kind::config));
    auto frame = browser.receiveSealed();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->first, toByte(Kind::frame));
    const auto units = FrameMessage::decode(frame->second);
    ASSERT_TRUE(units);
    EXPECT_TRUE(std::any_of(units->units.begin(), units->units.end(), [](ByteView unit) {
        // The low five bits of an H.264 unit's first byte are its type, and 5 is a slice of a key
        // frame: 0x65 & 0x1f is 5. One such unit is enough, as others may come with it in the same
        // frame.
        return (unit[0] & 0x1f) == 5;
    })) << "the first frame is a key frame";

    browser.sendSealed(toByte(Kind::touch), TouchMessage{TouchPhase::down, 0.25f, 0.75f}.encode());
    browser.sendSealed(toByte(Kind::touch), TouchMessage{TouchPhase::up, 0.25f, 0.75f}.encode());
    // The line comes from the host's own log, so it shows that both coordinates survived the whole
    // way, to three decimals.
    EXPECT_TRUE(stream.logs("touch down 0.250, 0.750\n")) << stream.logged();
}

TEST(GatewayRelayTest, TheServicesEndingReachesTheBrowserAsEnded) {
    const PreSharedKey key = test::keyOf("ABCD2345");
    auto running = test::startGateway(key);
    test::TestBrowser browser(running.port);
    // Pairing succeeds although no host has this UDID, because it is settled between browser and
    // gateway. The missing host shows up only afterwards, in a sealed message.
    ASSERT_TRUE(browser.pair(key, "host 11111111-2222-4333-8444-555555555555"));
    browser.sendSealed(toByte(Kind::version), toBytes("2 0.3.0 viewers"));
    // Kind 0 carries the reason as plain text. The wait is long because the gateway may take a
    // while to give up on the service.
    auto ended = browser.receiveKind(0, 60s);
    ASSERT_TRUE(ended);
    // rfind with position 0 tests only the beginning, so the rest of the sentence may change
    // freely.
    EXPECT_EQ(asText(*ended).rfind("No streaming host for simulator 11111111-", 0), 0u)
        << asText(*ended);
    EXPECT_TRUE(browser.ends());
}

}  // namespace
}  // namespace kestrow::web
