#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <random>

#include "SimkitFixture.h"
#include "simkit/protocol/RuntimeProtocol.h"
#include "simkit/protocol/SeqPacket.h"
#include "simkit/tools/RuntimeClient.h"

namespace kestrow::test {
namespace {

using namespace simkit;
using namespace std::chrono_literals;

UniqueFd connectTo(const BootedDevice& device) {
    std::error_code error;
    auto socket = simkit::connectTo(device.folder().socket(), error);
    EXPECT_TRUE(socket) << error.message();
    return socket;
}

void sendAll(int socket, const std::vector<std::vector<std::uint8_t>>& packets) {
    for (const auto& packet : packets) sendPacket(socket, packet, {}, false);
}

// Frames a watching client receives (and gives back) within the limit, stopping at `enough`.
int framesWithin(int socket, std::chrono::milliseconds limit, int enough = 1 << 30) {
    int frames = 0;
    auto deadline = std::chrono::steady_clock::now() + limit;
    ReceivedPacket packet;
    while (std::chrono::steady_clock::now() < deadline && frames < enough) {
        int result = receivePacket(socket, packet);
        if (result == -EAGAIN) {
            std::this_thread::sleep_for(2ms);
            continue;
        }
        if (result <= 0) break;
        Frame frame;
        if (decode(packet.bytes, frame)) {
            ++frames;
            sendPacket(socket, encode(Release{frame.surfaceId}), {}, true);
        }
    }
    return frames;
}

TEST(DeviceRuntime, SurvivesAnyBytesOnItsSocketAndKeepsServingOthers) {
    BootedDevice phone("iPhone 16 Pro");
    auto pid = phone.folder().runtimePid();
    ASSERT_TRUE(pid);
    auto hello = encode(Hello{});
    std::mt19937 random(42);
    auto noise = [&](std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
        return bytes;
    };

    // Before a greeting, during one, and after it: nonsense of every shape.
    std::vector<std::vector<std::vector<std::uint8_t>>> sessions = {
        {noise(1)},
        {noise(3000)},
        {encode(Touch{})},
        {std::vector(hello.begin(), hello.end() - 1)},
        {encode(Hello{99, true})},
        {hello, std::vector<std::uint8_t>(100000, 7)},
        {hello, {static_cast<std::uint8_t>(Kind::command), 0xFF, 0xFF, 0xFF, 0x7F}},
        {hello, encode(Release{12345}), encode(Dispatch{77, 1, 0xFF61, 0x5B, 0, noise(64)})},
        {hello, encode(Welcome{}), encode(Frame{})},
    };
    for (int i = 0; i < 200; ++i) {
        auto packet = noise(1 + random() % 64);
        packet[0] = static_cast<std::uint8_t>(1 + random() % 10);
        sessions.push_back({hello, packet});
    }
    for (const auto& session : sessions) {
        auto socket = connectTo(phone);
        sendAll(socket.get(), session);
    }
    // One that sends a descriptor, and one that leaves halfway through a command.
    {
        auto socket = connectTo(phone);
        int fd = ::dup(0);
        sendPacket(socket.get(), hello, std::span<const int>(&fd, 1), true);
        ::close(fd);
        auto half = connectTo(phone);
        sendPacket(half.get(), hello, {}, true);
        auto command = encode(Command{{"launchctl", "list"}});
        sendPacket(half.get(), std::span(command).first(5), {}, true);
        ::shutdown(half.get(), SHUT_RDWR);
    }
    // One that watches the screen but never reads nor gives pictures back.
    auto hoarder = connectTo(phone);
    sendPacket(hoarder.get(), encode(Hello{kProtocolVersion, true}), {}, true);

    ASSERT_FALSE(ended(*pid));
    RuntimeClient tool(phone.folder());
    EXPECT_EQ(tool.run({"launchctl", "list"}).status, 0);
    // The screen keeps changing for a client that plays by the rules.
    auto watcher = connectTo(phone);
    sendPacket(watcher.get(), encode(Hello{kProtocolVersion, true}), {}, true);
    ASSERT_EQ(tool.run({"launch", "com.kestrow.simkit.scroll"}).status, 0);
    // Far more pictures than the hoarder may hold: it does not stall the screen.
    EXPECT_EQ(framesWithin(watcher.get(), 20s, 40), 40);
    EXPECT_EQ(phone.folder().runtimePid(), pid);
}

TEST(DeviceRuntime, RedrawsNothingWhileNothingChanges) {
    BootedDevice phone("iPhone 16 Pro");
    auto watcher = connectTo(phone);
    sendPacket(watcher.get(), encode(Hello{kProtocolVersion, true}), {}, true);
    EXPECT_EQ(framesWithin(watcher.get(), 10s, 1), 1) << "the picture it had when the client came";
    EXPECT_EQ(framesWithin(watcher.get(), 300ms), 0);
    RuntimeClient tool(phone.folder());
    tool.run({"orientation", "portraitUpsideDown"});
    EXPECT_EQ(framesWithin(watcher.get(), 10s, 1), 1) << "one picture for one change";
    EXPECT_EQ(framesWithin(watcher.get(), 300ms), 0);
    auto status = nlohmann::json::parse(tool.run({"status"}).out);
    EXPECT_EQ(status["orientation"], "portraitUpsideDown");
}

}  // namespace
}  // namespace kestrow::test
