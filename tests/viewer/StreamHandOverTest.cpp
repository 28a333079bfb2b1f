// A stream's way from its own queue to the viewer's main side, without a window:
// the client decodes on the "stream" queue, its news crosses to a main thread that
// the test runs, where the latest picture waits to be drawn. Built for
// ThreadSanitizer, which cannot see into Qt: the hand-overs here are the viewer's own.

#include <gtest/gtest.h>

#include "HeadsetTestSupport.h"
#include "TestMainQueue.h"
#include "client/Arguments.h"
#include "client/Picture.h"
#include "shared/ControlMessages.h"
#include "shared/Pairing.h"
#include "shared/Wire.h"
#include "viewer/DrawStatistics.h"
#include "viewer/PictureSlot.h"
#include "viewer/QueuedClient.h"
#include "viewer/StreamClient.h"

namespace kestrow::viewer {
namespace {

using namespace std::chrono_literals;

// A greeting of a hello, the config and `pictures` key frames, each a picture.
std::vector<test::Message> greeting(int pictures) {
    const auto& stream = test::recordedStream();
    std::vector<test::Message> messages{{Kind::hello, test::helloPayload(stream)},
                                        {Kind::config, stream.config}};
    for (int picture = 0; picture < pictures; ++picture)
        messages.emplace_back(Kind::frame, stream.firstKey);
    return messages;
}

// What a stream window does with its stream's news, without the widgets: the main
// side of the hand-over. Everything but the constructor and connect() runs on the
// test's thread through `main`.
struct MainSide {
    test::TestMainQueue main;
    QueuedClient<StreamClient> stream{"stream", main.poster()};
    PictureSlot slot;
    DrawStatistics drawing;
    int readies = 0;
    std::vector<Hello> hellos;
    int pictures = 0;
    int replaced = 0;
    int drawn = 0;
    std::vector<client::StreamStatistics::Period> statistics;
    std::vector<client::Ending> endings;

    void connect(const test::TestHost& host) {
        stream.start([&](const std::shared_ptr<SerialQueue>& queue) {
            StreamClient::Handlers handlers{
                .ready = stream.onMain([this] { ++readies; }),
                .hello = stream.onMain([this](const Hello& hello) { hellos.push_back(hello); }),
                .picture = stream.onMain([this](std::shared_ptr<const client::Picture> picture) {
                    ++pictures;
                    if (slot.put(std::move(picture))) {
                        ++replaced;
                        drawing.replaced();
                    }
                }),
                .problem = nullptr,
                .hinge = nullptr,
                .statistics = stream.onMain([this](const client::StreamStatistics::Period& period) {
                    statistics.push_back(period);
                }),
                .ended = stream.onMain(
                    [this](const client::Ending& ending) { endings.push_back(ending); }),
            };
            client::Target target{.name = {}, .to = client::endpointArgument(host.address())};
            client::SessionSetup setup{
                .discovery = nullptr, .target = target, .tls = Pairing::tls(test::documentedKey())};
            auto client = std::make_shared<StreamClient>(
                *queue, std::move(setup),
                StreamClient::Settings{.pingPeriod = 20ms, .statisticsPeriod = 20ms},
                std::move(handlers));
            client->start();
            return client;
        });
    }

    void draw() {
        if (auto picture = slot.take()) {
            ASSERT_GT(picture->width(), 0);
            ++drawn;
            drawing.drawn(0.5);
        }
    }
};

TEST(StreamHandOver, PicturesDecodedOnTheStreamQueueAreDrawnOrCountedAsReplaced) {
    constexpr int sent = 30;
    test::TestHost host({.greeting = greeting(sent)});
    MainSide side;
    side.connect(host);
    // The drawing side keeps up with every other piece of news only.
    int round = 0;
    ASSERT_TRUE(side.main.runUntil([&] {
        if (++round % 2 == 0) side.draw();
        return side.pictures == sent && !side.statistics.empty();
    })) << side.pictures
        << " pictures";
    side.draw();
    EXPECT_EQ(side.readies, 1);
    ASSERT_EQ(side.hellos.size(), 1u);
    EXPECT_EQ(side.hellos[0].name, "iPhone 16 Pro");
    EXPECT_FALSE(side.slot.waiting());
    EXPECT_EQ(side.drawn + side.replaced, sent);
    const std::string line = DrawStatistics::line(side.drawing.take(1s));
    EXPECT_EQ(line.find("replaced " + std::to_string(side.replaced)) != std::string::npos,
              side.replaced > 0)
        << line;
    int received = 0;
    int decoded = 0;
    for (const auto& period : side.statistics) {
        received += period.framesReceived;
        decoded += period.framesDecoded;
    }
    EXPECT_GT(decoded, 0);
    EXPECT_LE(decoded, received);
    EXPECT_LE(received, sent);

    // The main side's input crosses the other way.
    const Bytes touch = TouchMessage{TouchPhase::down, 0.25f, 0.75f}.encode();
    side.stream.post([touch](StreamClient& client) { client.send(Kind::touch, touch); });
    EXPECT_TRUE(test::eventually(
        [&] {
            const auto input = host.input();
            return !input.empty() && input.back() == test::Message{Kind::touch, touch};
        },
        30s));
}

TEST(StreamHandOver, NewsStillOnItsWayWhenTheStreamCloseIsDropped) {
    test::TestHost host({.greeting = greeting(60)});
    MainSide side;
    side.connect(host);
    // Pictures wait on the main side while the stream queue goes on decoding.
    ASSERT_TRUE(test::eventually([&] { return side.main.waiting() >= 6; }, 60s));
    side.stream.stop();
    side.main.runWaiting();
    EXPECT_EQ(side.readies + side.pictures + int(side.hellos.size()) + int(side.endings.size()), 0)
        << "nothing of a closed stream reaches the window";
    EXPECT_FALSE(side.stream.started());
}

TEST(StreamHandOver, AReconnectShowsOnlyTheNewConnectionsNewsAndItsEnd) {
    auto host = std::make_unique<test::TestHost>(test::TestHost::Options{.greeting = greeting(3)});
    MainSide side;
    side.connect(*host);
    // The first connection's news waits unread when the user reconnects.
    ASSERT_TRUE(test::eventually([&] { return side.main.waiting() >= 5; }, 60s));
    side.connect(*host);
    ASSERT_TRUE(side.main.runUntil([&] { return side.pictures == 3; }));
    host.reset();
    ASSERT_TRUE(side.main.runUntil([&] { return !side.endings.empty(); }));
    side.main.runWaiting();
    EXPECT_EQ(side.readies, 1);
    EXPECT_EQ(side.hellos.size(), 1u);
    EXPECT_EQ(side.pictures, 3);
    ASSERT_EQ(side.endings.size(), 1u);
    EXPECT_EQ(side.endings[0].message.rfind(std::string(Wire::otherSideEnded), 0), 0u)
        << side.endings[0].message;
}

}  // namespace
}  // namespace kestrow::viewer
