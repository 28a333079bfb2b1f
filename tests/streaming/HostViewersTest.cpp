// Several peers on one host: the headset app, which names no features, and
// viewers, which name `viewers`.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <filesystem>
#include <future>

#include "HostFixture.h"
#include "platform/LocalRegistry.h"
#include "platform/TransportConnection.h"
#include "shared/Features.h"
#include "shared/Pairing.h"
#include "shared/Wire.h"
#include "streaming/FramePipeline.h"
#include "support/TestSupport.h"

namespace kestrow::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

bool isVideo(Kind kind) {
    return kind == Kind::config || kind == Kind::frame;
}

// The video kinds a peer got after its first count messages.
std::vector<Kind> videoSince(HostRig& rig, const std::shared_ptr<FakeConnection>& peer,
                             std::size_t count) {
    std::vector<Kind> kinds = rig.kinds(peer);
    kinds.erase(kinds.begin(), kinds.begin() + static_cast<std::ptrdiff_t>(count));
    std::erase_if(kinds, [](Kind kind) { return !isVideo(kind); });
    return kinds;
}

std::size_t framesOf(HostRig& rig, const std::shared_ptr<FakeConnection>& peer) {
    auto kinds = rig.kinds(peer);
    return static_cast<std::size_t>(std::count(kinds.begin(), kinds.end(), Kind::frame));
}

bool isClosed(HostRig& rig, const std::shared_ptr<FakeConnection>& peer) {
    return rig.sync([&] { return peer->cancelled; });
}

// A paired connection the host refuses: it never gets a hello.
std::shared_ptr<FakeConnection> refused(HostRig& rig, const std::string& version) {
    auto connection = std::make_shared<FakeConnection>(version);
    rig.sync([&] { rig.host->accept(connection); });
    EXPECT_TRUE(eventually([&] { return isClosed(rig, connection); })) << version;
    EXPECT_TRUE(rig.kinds(connection).empty());
    return connection;
}

TEST(HostViewers, AHeadsetReplacesTheHeadsetNeverAViewerAndTheNinthIsRefused) {
    HostRig rig;
    testing::internal::CaptureStdout();
    auto headset = rig.connect();
    auto viewer = rig.connectViewer();
    EXPECT_FALSE(isClosed(rig, headset)) << "a viewer joins without replacing anyone";

    auto newer = rig.connect();
    EXPECT_TRUE(eventually([&] { return isClosed(rig, headset); }));
    EXPECT_FALSE(isClosed(rig, viewer)) << "a headset never replaces a viewer";

    std::vector<std::shared_ptr<FakeConnection>> viewers{viewer};
    while (viewers.size() < 7) viewers.push_back(rig.connectViewer());
    EXPECT_EQ(rig.sync([&] { return rig.host->peerCount(); }), 8u);
    refused(rig, "2 viewer-test viewers");
    // A headset may still replace the headset: the count stays at eight.
    auto newest = rig.connect();
    EXPECT_TRUE(eventually([&] { return isClosed(rig, newer); }));
    EXPECT_EQ(rig.sync([&] { return rig.host->peerCount(); }), 8u);
    // Without a headset to replace, a ninth headset is refused too.
    rig.sync([&] { newest->peerEnds(); });
    ASSERT_TRUE(eventually([&] { return rig.sync([&] { return rig.host->peerCount(); }) == 7; }));
    viewers.push_back(rig.connectViewer());
    refused(rig, "2 headset-test");
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_THAT(logged, HasSubstr("Viewer connected: 127.0.0.1:49152\n"));
    EXPECT_THAT(logged, HasSubstr("Refused 127.0.0.1:49152: This simulator already streams to 8 "
                                  "viewers. Close one of them, then try again.\n"));
    for (const auto& each : viewers) EXPECT_FALSE(isClosed(rig, each));
}

TEST(HostViewers, EachNewViewerGetsItsHelloAConfigurationAndAKeyFrame) {
    HostRig rig;
    auto headset = rig.connect();
    ASSERT_TRUE(rig.received(headset, 3));
    auto viewer = rig.connectViewer();
    ASSERT_TRUE(rig.received(viewer, 3));
    EXPECT_THAT(rig.kinds(viewer), ElementsAre(Kind::hello, Kind::config, Kind::frame));
    EXPECT_THAT(rig.requests(), ElementsAre(true, true));
    // The one key frame goes to everybody; the headset can use it as well.
    ASSERT_TRUE(rig.received(headset, 5));
    EXPECT_THAT(videoSince(rig, headset, 3), ElementsAre(Kind::config, Kind::frame));

    // After that, every frame to both.
    rig.sync([&] { rig.bridge->update(); });
    ASSERT_TRUE(rig.received(viewer, 4));
    ASSERT_TRUE(rig.received(headset, 6));
    EXPECT_THAT(rig.requests(), ElementsAre(true, true, false));
}

// Six updates while one viewer does not read: four frames fill its unfinished
// sends, it misses the other two, and the other viewer gets all six (and, on a
// slow machine, the key frames a waiting period made meanwhile).
void stall(HostRig& rig, const std::shared_ptr<FakeConnection>& steady,
           const std::shared_ptr<FakeConnection>& stalled) {
    rig.sync([&] { stalled->holdSends(true); });
    const std::size_t before = framesOf(rig, steady);
    for (std::size_t i = 1; i <= 6; ++i) {
        rig.sync([&] { rig.bridge->update(); });
        ASSERT_TRUE(eventually([&] { return framesOf(rig, steady) >= before + i; })) << i;
    }
}

int keyframeRequests(HostRig& rig) {
    auto requests = rig.requests();
    return static_cast<int>(std::count(requests.begin(), requests.end(), true));
}

// A stalled viewer misses frames while the other keeps getting them; it gets no
// frame it cannot decode, the next key frame ends its wait, and key frames for
// it come at most once per waiting period.
TEST(HostViewers, AStalledViewerRecoversAtAKeyFrameWhileTheOthersFramesKeepComing) {
    HostRig::Options options;
    options.settings.waitingKeyframe = 1h;
    HostRig rig(options);
    auto steady = rig.connectViewer();
    auto stalled = rig.connectViewer();
    ASSERT_TRUE(rig.received(stalled, 3));
    ASSERT_TRUE(rig.received(steady, 5));

    // The fifth update is missed; the sixth is its key frame, the first of the period.
    stall(rig, steady, stalled);
    EXPECT_EQ(framesOf(rig, stalled), 6u);
    EXPECT_THAT(videoSince(rig, stalled, rig.kinds(stalled).size() - 2),
                ElementsAre(Kind::config, Kind::frame));
    EXPECT_EQ(rig.sync([&] { return rig.host->pipeline().statistics().skippedByNetwork; }), 1);
    EXPECT_EQ(keyframeRequests(rig), 3);
    rig.sync([&] { stalled->holdSends(false); });
    ASSERT_TRUE(
        eventually([&] { return rig.sync([&] { return stalled->unfinishedSends(); }) == 0; }));
    rig.sync([&] { rig.bridge->update(); });
    ASSERT_TRUE(eventually([&] { return framesOf(rig, stalled) == 7u; }));

    // Stalled again within the period: it misses two and then waits, reading or
    // not, while the other's frames go on.
    stall(rig, steady, stalled);
    EXPECT_EQ(framesOf(rig, stalled), 11u);
    rig.sync([&] { stalled->holdSends(false); });
    for (int i = 0; i < 3; ++i) rig.sync([&] { rig.bridge->update(); });
    ASSERT_TRUE(eventually([&] { return framesOf(rig, steady) == 2u + 6u + 1u + 6u + 3u; }));
    EXPECT_EQ(framesOf(rig, stalled), 11u);
    EXPECT_EQ(keyframeRequests(rig), 3);
}

// No screen change needed: the retries make its key frame, and after it every
// frame goes to it again.
TEST(HostViewers, AStalledViewerOfAStillScreenGetsAKeyFrame) {
    HostRig::Options options;
    options.settings.waitingKeyframe = 2s;
    options.settings.keyframeRetry = 20ms;
    HostRig rig(options);
    auto steady = rig.connectViewer();
    auto stalled = rig.connectViewer();
    ASSERT_TRUE(rig.received(stalled, 3));
    // The first stall's key frame came with its sixth update; the second stall is
    // within the waiting period, so its wait outlasts the updates.
    stall(rig, steady, stalled);
    rig.sync([&] { stalled->holdSends(false); });
    stall(rig, steady, stalled);
    const int requests = keyframeRequests(rig);
    const std::size_t stallEnd = rig.kinds(stalled).size();
    rig.sync([&] { stalled->holdSends(false); });
    ASSERT_TRUE(rig.received(stalled, stallEnd + 2));
    EXPECT_GT(keyframeRequests(rig), requests);
    auto video = videoSince(rig, stalled, 0);
    ASSERT_GE(video.size(), 2u);
    EXPECT_THAT(std::vector(video.end() - 2, video.end()), ElementsAre(Kind::config, Kind::frame));
    const std::size_t frames = framesOf(rig, stalled);
    rig.sync([&] { rig.bridge->update(); });
    EXPECT_TRUE(eventually([&] { return framesOf(rig, stalled) == frames + 1; }));
}

// With every peer behind nothing is encoded, so nobody misses a frame: the
// headset app alone keeps its frames without waiting for a key frame.
TEST(HostViewers, AloneABehindHeadsetSkipsUpdatesWithoutWaitingForAKeyFrame) {
    HostRig rig;
    auto headset = rig.connect();
    ASSERT_TRUE(rig.received(headset, 3));
    rig.sync([&] { headset->holdSends(true); });
    for (int i = 0; i < 6; ++i) {
        rig.sync([&] { rig.bridge->update(); });
        ASSERT_TRUE(rig.received(headset, std::min(3 + i + 1, 7))) << i;
    }
    EXPECT_EQ(rig.sync([&] { return rig.host->pipeline().statistics().skippedByNetwork; }), 2);
    rig.sync([&] { headset->holdSends(false); });
    // The next screen change reaches it as a plain frame. Under ThreadSanitizer on
    // two cores the first change after the release was, once in 25 runs, still
    // skipped; a later one must come through.
    ASSERT_TRUE(eventually([&] {
        rig.sync([&] { rig.bridge->update(); });
        return rig.sync([&] { return headset->messages.size() >= 8; });
    }));
    EXPECT_EQ(rig.kinds(headset).back(), Kind::frame);
    EXPECT_EQ(keyframeRequests(rig), 1);
}

// A viewer that stays stalled still gets a key frame each waiting period, so its
// backlog grows until the Wire's send limit drops it.
TEST(HostViewers, AViewerThatNeverReadsIsDroppedAndTheOthersKeepTheirFrames) {
    HostRig::Options options;
    options.settings.wire.sendLimit = 3000;
    options.settings.waitingKeyframe = 20ms;
    options.settings.keyframeRetry = 20ms;
    HostRig rig(options);
    auto reader = rig.connectViewer();
    auto sleeper = rig.connectViewer();
    ASSERT_TRUE(rig.received(sleeper, 3));
    testing::internal::CaptureStdout();
    stall(rig, reader, sleeper);
    bool dropped = eventually([&] { return isClosed(rig, sleeper); });
    rig.sync([&] { rig.bridge->update(); });
    bool kept = eventually([&] { return framesOf(rig, reader) >= 2u + 6u + 1u; });
    const std::string logged = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(dropped);
    EXPECT_TRUE(kept);
    EXPECT_THAT(logged, HasSubstr("Disconnected: The other side stopped reading\n"));
    EXPECT_FALSE(isClosed(rig, reader));
    EXPECT_EQ(rig.sync([&] { return rig.host->peerCount(); }), 1u);
}

// One finger at a time across peers; a peer that leaves lifts only its own touch
// and releases only the buttons it holds.
TEST(HostViewers, ATouchWaitsForAnotherPeersTouchToEnd) {
    HostRig::Options options;
    options.settings.minimumTouch = 0ms;
    HostRig rig(options);
    auto headset = rig.connect();
    auto viewer = rig.connectViewer();
    auto touchOf = [](const BridgeEvent& event) {
        return std::tuple{event.phase, event.x, event.y};
    };
    auto touches = [&] {
        std::vector<std::tuple<int, double, double>> found;
        for (const BridgeEvent& event : rig.events())
            if (event.type == BridgeEvent::Type::touch) found.push_back(touchOf(event));
        return found;
    };
    // Each peer's messages are taken in order, but two peers' interleave: each
    // step waits for its ping to come back.
    auto send = [&](const std::shared_ptr<FakeConnection>& peer, Kind kind, Bytes payload) {
        const auto count = static_cast<std::ptrdiff_t>(rig.kinds(peer).size());
        rig.sync([&] {
            peer->peerSends(kind, payload);
            peer->peerSends(Kind::ping, {});
        });
        EXPECT_TRUE(eventually([&] {
            auto kinds = rig.kinds(peer);
            return std::find(kinds.begin() + count, kinds.end(), Kind::ping) != kinds.end();
        }));
    };
    send(headset, Kind::touch, touchPayload(TouchPhase::down, 0.25f, 0.25f));
    send(viewer, Kind::touch, touchPayload(TouchPhase::down, 0.75f, 0.75f));
    send(viewer, Kind::touch, touchPayload(TouchPhase::moved, 0.5f, 0.75f));
    send(viewer, Kind::touch, touchPayload(TouchPhase::up, 0.5f, 0.75f));
    send(headset, Kind::touch, touchPayload(TouchPhase::up, 0.5f, 0.25f));
    send(viewer, Kind::touch, touchPayload(TouchPhase::down, 0.75f, 0.5f));
    send(headset, Kind::touch, touchPayload(TouchPhase::down, 0.0f, 0.0f));
    send(viewer, Kind::button, Bytes{2, 1});   // volume up
    send(headset, Kind::button, Bytes{3, 1});  // volume down
    ASSERT_EQ(rig.events().size(), 5u);
    EXPECT_THAT(touches(), ElementsAre(std::tuple{0, 0.25, 0.25}, std::tuple{2, 0.5, 0.25},
                                       std::tuple{0, 0.75, 0.5}));

    // The viewer leaves: its touch lifts and its button goes up; the headset's stays.
    rig.sync([&] { viewer->peerEnds(); });
    ASSERT_TRUE(eventually([&] { return rig.events().size() == 7; }));
    auto events = rig.events();
    EXPECT_EQ(touchOf(events[5]), (std::tuple{2, 0.75, 0.5}));
    EXPECT_EQ(events[6].type, BridgeEvent::Type::usage);
    EXPECT_EQ(events[6].usage, 0xE9u);
    EXPECT_FALSE(events[6].down);
    // Now the headset may touch.
    send(headset, Kind::touch, touchPayload(TouchPhase::down, 0.125f, 0.125f));
    ASSERT_EQ(rig.events().size(), 8u);
    EXPECT_EQ(touchOf(rig.events().back()), (std::tuple{0, 0.125, 0.125}));
}

TEST(HostViewers, TheStatisticsLineOfSeveralPeers) {
    FramePipeline::Statistics encoder{
        .sent = 120, .skippedByEncoder = 3, .bytes = 2'500'000, .roundTrip = 41.6f};
    EXPECT_EQ(
        FramePipeline::peersLine(
            encoder, 9.5, 2s, {{1, {.sent = 120, .skipped = 0}}, {4, {.sent = 60, .skipped = 57}}}),
        "60 fps, 10.0 Mbit/s, skipped: 3 encoder, worst encode 10 ms, worst round trip 42 "
        "ms; peer 1: 120 sent 0 skipped; peer 4: 60 sent 57 skipped");
}

TEST(HostViewers, TheStatisticsOfSeveralPeersAreLoggedAndStartOver) {
    HostRig rig;
    auto headset = rig.connect();
    auto viewer = rig.connectViewer();
    ASSERT_TRUE(rig.received(viewer, 3));
    ASSERT_TRUE(rig.received(headset, 5));
    testing::internal::CaptureStdout();
    rig.sync([&] { rig.host->pipeline().reportStatistics(); });
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_THAT(logged, HasSubstr(" fps, 0.0 Mbit/s, skipped: 0 encoder, worst encode 0 ms, worst "
                                  "round trip 0 ms; peer 1: 2 sent 0 skipped; peer 2: 1 sent 0 "
                                  "skipped\n"));
    EXPECT_EQ(rig.sync([&] { return rig.host->pipeline().statistics().sent; }), 0);
}

std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator()));
}

// Viewers over real loopback TLS come and go: what each held goes with it.
TEST(HostViewers, AThousandViewersComingAndGoingLeaveTheDescriptorsAsTheyWere) {
    HostRig rig;
    auto queue = std::make_shared<SerialQueue>("viewers");
    auto port = std::make_shared<std::promise<std::uint16_t>>();
    auto found = port->get_future();
    queue->sync([&] {
        LocalRegistry(testRoot() / "services")
            .resolve(rig.bridge->udid(), "_kestrow._tcp", queue,
                     [port](std::optional<Announcer::Endpoint> at, std::optional<NetworkError>) {
                         port->set_value(at ? at->port : 0);
                     });
    });
    ASSERT_EQ(found.wait_for(30s), std::future_status::ready);
    const std::uint16_t hostPort = found.get();
    ASSERT_NE(hostPort, 0);
    PreSharedKey key{};
    key.fill(7);  // the rig's
    const auto tls = Pairing::tls(key);

    // One viewer: connects, waits for its hello, leaves, and the host lets it go.
    auto cycle = [&] {
        auto hello = std::make_shared<std::promise<void>>();
        auto greeted = hello->get_future();
        auto wire = queue->sync([&] {
            auto made = std::make_shared<Wire>(
                TransportConnection::outgoing("127.0.0.1", hostPort, tls), *queue,
                WireSettings{.features = {std::string(feature::viewers)}});
            made->onMessage = [hello, said = false](Kind kind, const Bytes&) mutable {
                if (kind == Kind::hello && !std::exchange(said, true)) hello->set_value();
            };
            made->start();
            return made;
        });
        const bool ok = greeted.wait_for(30s) == std::future_status::ready;
        queue->sync([&] { wire->close("leaving"); });
        return ok &&
               eventually([&] { return rig.sync([&] { return rig.host->peerCount(); }) == 0; });
    };
    ASSERT_TRUE(cycle());  // the first sets up what stays: the listener's, TLS's
    const std::size_t before = openDescriptors();
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(cycle()) << i;
    EXPECT_TRUE(eventually([&] { return openDescriptors() <= before; }))
        << openDescriptors() << " descriptors open, " << before << " before";
}

}  // namespace
}  // namespace kestrow::test
