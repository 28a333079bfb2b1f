// Input from peers that named the features: typing, several fingers and the
// pasteboard, in the host's process with a recording bridge, and end to end
// through kestrow-headset into the stand-in kit.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <tuple>

#include "HostFixture.h"
#include "SimkitFixture.h"
#include "StreamingProcess.h"
#include "base/SerialQueue.h"
#include "platform/TransportConnection.h"
#include "shared/DeviceInputMessages.h"
#include "shared/Pairing.h"
#include "shared/Wire.h"
#include "simkit/devices/PhotoLibrary.h"
#include "simkit/tools/RuntimeClient.h"
#include "support/CloseReasons.h"
#include "support/TestSupport.h"

namespace kestrow::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using simkit::RuntimeClient;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

using Stroke = std::tuple<std::uint32_t, std::uint32_t, bool>;  // page, usage, down

std::vector<Stroke> strokes(const std::vector<BridgeEvent>& events) {
    std::vector<Stroke> found;
    for (const auto& e : events)
        if (e.type == BridgeEvent::Type::usage) found.emplace_back(e.page, e.usage, e.down);
    return found;
}

int timesIn(const std::string& text, const std::string& line) {
    int count = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
}

std::shared_ptr<FakeConnection> connectSaying(HostRig& rig, const std::string& version) {
    auto connection = std::make_shared<FakeConnection>(version);
    rig.sync([&] { rig.host->accept(connection); });
    EXPECT_TRUE(rig.received(connection, 1));  // the hello
    return connection;
}

TEST(HostTyping, TextAUsKeyboardTypesGoesInAsKeysAndAKeyHoldsItsModifiersAroundIt) {
    HostRig rig;
    auto peer = connectSaying(rig, "2 headset-test keys");
    rig.sync([&] {
        peer->peerSends(Kind::text, TextMessage{"aB\n"}.encode());
        peer->peerSends(Kind::key, KeyMessage{true, 0x0A, 0x04, ""}.encode());  // Command-Shift-A
        peer->peerSends(Kind::key, KeyMessage{false, 0x0A, 0x04, ""}.encode());
        peer->peerSends(Kind::key, KeyMessage{true, 0, 0x2A, "Backspace"}.encode());
    });
    const std::vector<Stroke> expected = {
        {7, 0x04, true},  {7, 0x04, false},                                      // a
        {7, 0xE1, true},  {7, 0x05, true},  {7, 0x05, false}, {7, 0xE1, false},  // B
        {7, 0x28, true},  {7, 0x28, false},                                      // line feed
        {7, 0xE1, true},  {7, 0xE3, true},  {7, 0x04, true},                     // pressed
        {7, 0x04, false}, {7, 0xE3, false}, {7, 0xE1, false},                    // released
        {7, 0x2A, true},
    };
    ASSERT_TRUE(eventually([&] { return strokes(rig.events()).size() >= expected.size(); }));
    EXPECT_THAT(strokes(rig.events()), ElementsAreArray(expected));
}

// Refused input types nothing and is said once in the log.
TEST(HostTyping, TextOutsideItsChecksAndKeysOffTheKeyboardTypeNothing) {
    HostRig rig;
    auto peer = connectSaying(rig, "2 headset-test keys");
    testing::internal::CaptureStdout();
    rig.sync([&] {
        peer->peerSends(Kind::text, toBytes(std::string("a\0b", 3)));
        peer->peerSends(Kind::text, toBytes("\xC0\xAF"));
        peer->peerSends(Kind::text, Bytes(largestTextPayload, 'a'));  // the Wire's limit is next
        peer->peerSends(Kind::key, Bytes{1, 0, 0, 0xE8});
        peer->peerSends(Kind::key, toBytes(std::string("\x01\x00\x01Hyper", 8)));
        peer->peerSends(Kind::ping, Bytes(8, 0));
    });
    ASSERT_TRUE(
        eventually([&] { return rig.sync([&] { return peer->kinds().back() == Kind::ping; }); }));
    std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(strokes(rig.events()).size(), largestTextPayload * 2) << "only the longest text";
    EXPECT_EQ(timesIn(logged, "Text refused: not UTF-8, longer than 4096 bytes, or holding NUL"),
              2);
    EXPECT_EQ(timesIn(logged, "Key ignored: not a key of the keyboard"), 2);
}

// The headset app names no feature: what it would send of the new kinds is a bad
// message, and nothing reaches the simulator.
TEST(HostTyping, APeerThatNamedNoFeatureCannotType) {
    HostRig rig;
    auto peer = connectSaying(rig, "2 headset-test");
    rig.sync([&] { peer->peerSends(Kind::text, TextMessage{"a"}.encode()); });
    ASSERT_TRUE(eventually([&] { return rig.sync([&] { return peer->cancelled; }); }));
    EXPECT_TRUE(strokes(rig.events()).empty());
    EXPECT_EQ(rig.sync([&] { return rig.host->peerCount(); }), 0u);
}

std::vector<BridgeEvent> contacts(const std::vector<BridgeEvent>& events) {
    std::vector<BridgeEvent> found;
    for (const auto& e : events)
        if (e.type == BridgeEvent::Type::contact) found.push_back(e);
    return found;
}

// All contacts of a message reach the simulator together, clamped to the screen; a
// message outside its checks moves nothing; a peer that goes lifts its fingers.
TEST(HostTouches, ContactsGoTogetherAndAreLiftedWhenThePeerGoes) {
    HostRig rig;
    auto peer = connectSaying(rig, "2 headset-test touches");
    testing::internal::CaptureStdout();
    rig.sync([&] {
        peer->peerSends(Kind::touches, TouchesMessage{{{1, TouchPhase::down, 0.4f, 0.5f},
                                                       {2, TouchPhase::down, 1.5f, -0.5f}}}
                                           .encode());
        peer->peerSends(Kind::touches, TouchesMessage{{{1, TouchPhase::up, 0.3f, 0.5f}}}.encode());
        peer->peerSends(
            Kind::touches,
            TouchesMessage{{{3, TouchPhase::down, 0, 0}, {3, TouchPhase::down, 1, 1}}}.encode());
        peer->peerEnds();
    });
    ASSERT_TRUE(eventually([&] { return contacts(rig.events()).size() == 4; }));
    const std::string logged = testing::internal::GetCapturedStdout();
    const auto events = contacts(rig.events());
    auto seen = [](const BridgeEvent& e) { return std::tuple{e.identifier, e.phase, e.x, e.y}; };
    EXPECT_EQ(seen(events[0]), std::tuple(1u, 0, double(0.4f), 0.5));
    EXPECT_EQ(seen(events[1]), std::tuple(2u, 0, 1.0, 0.0)) << "clamped";
    EXPECT_EQ(seen(events[2]), std::tuple(1u, 2, double(0.3f), 0.5));
    EXPECT_EQ(seen(events[3]), std::tuple(2u, 2, 1.0, 0.0)) << "lifted where it was";
    EXPECT_EQ(
        timesIn(logged, "Touches ignored: more than 5 contacts, one twice, or a place not finite"),
        1);
}

fs::path headsetProgram() {
    return buildDir() / "bin" / "kestrow-headset";
}

ToolResult headset(const std::vector<std::string>& words, std::uint16_t port) {
    std::vector<std::string> arguments{headsetProgram().string()};
    arguments.insert(arguments.end(), words.begin(), words.end());
    arguments.insert(arguments.end(), {"--to", "127.0.0.1:" + std::to_string(port)});
    return run(arguments, {"KESTROW_CODE=" + pairingCode()});
}

std::string trimmedLine(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Latin letters go in as keys, the rest through the pasteboard, which gets back
// what it held; Backspace takes back a whole character and Return starts a line.
TEST(HostTyping, TheHeadsetToolTypesAnyScriptIntoTheTextApp) {
    BootedDevice phone("iPhone 16 Pro");
    StreamingProcess stream(phone.udid());
    ASSERT_TRUE(stream.logs("Ready to stream")) << stream.logged();
    const std::uint16_t port = portOf(phone.udid());
    ASSERT_NE(port, 0);
    const std::string textApp = "com.kestrow.simkit.notes";
    ASSERT_EQ(xcrun({"simctl", "launch", phone.udid(), textApp}).status, 0);
    auto container = xcrun({"simctl", "get_app_container", phone.udid(), textApp, "data"});
    ASSERT_EQ(container.status, 0) << container.err;
    const fs::path file = fs::path(trimmedLine(container.out)) / "Documents" / "text.txt";
    auto kept = run({"/bin/sh", "-c", "printf '%s' kept | \"$0\" simctl pbcopy \"$1\"", xcrunPath(),
                     phone.udid()});
    ASSERT_EQ(kept.status, 0) << kept.err;

    const std::string typed = "Hello, wörld ✓ 你好";
    auto typing = headset({"type", typed}, port);
    ASSERT_EQ(typing.status, 0) << typing.out << typing.err;
    EXPECT_TRUE(eventually([&] { return readFile(file) == typed; }, 20s)) << readFile(file) << "\n"
                                                                          << stream.logged();
    EXPECT_TRUE(eventually(
        [&] {
            return xcrun({"simctl", "pbpaste", phone.udid()}).out == "kept";
        },
        20s))
        << "the pasteboard holds what it held";

    ASSERT_EQ(headset({"key", "Backspace"}, port).status, 0);
    ASSERT_EQ(headset({"key", "Return", "--hold", "10"}, port).status, 0);
    ASSERT_EQ(headset({"type", "x"}, port).status, 0);
    EXPECT_TRUE(eventually([&] { return readFile(file) == "Hello, wörld ✓ 你\nx"; }, 20s))
        << readFile(file);

    stream.child.closeInput();
    EXPECT_EQ(stream.child.wait(10s), 0);
}

// The screen's pixels now, copied: the surface is shared and changes on.
std::vector<std::uint32_t> screenNow(const BootedDevice& device, int& width, int& height) {
    RuntimeClient client(device.folder(), true);
    auto picture = client.picture(1);
    width = picture->width();
    height = picture->height();
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[std::size_t(y) * width], picture->data() + y * picture->bytesPerRow(),
                    std::size_t(width) * 4);
    return pixels;
}

// A pinch opening about the middle leaves a mark where each finger was lifted, a
// fifth of the screen apart either side, and none where they came down.
TEST(HostTouches, ThePinchOfTheHeadsetToolMovesTwoFingersApart) {
    BootedDevice phone("iPhone 16 Pro");
    StreamingProcess stream(phone.udid());
    ASSERT_TRUE(stream.logs("Ready to stream")) << stream.logged();
    const std::uint16_t port = portOf(phone.udid());
    ASSERT_NE(port, 0);
    int width = 0, height = 0;
    const auto before = screenNow(phone, width, height);
    auto pinch = headset({"pinch", "0.5", "0.5", "2", "--ms", "100"}, port);
    ASSERT_EQ(pinch.status, 0) << pinch.out << pinch.err;
    auto changedNear = [&](const std::vector<std::uint32_t>& after, double x, double y) {
        const int cx = int(x * (width - 1)), cy = int(y * (height - 1)), radius = 40;
        int changed = 0;
        for (int py = cy - radius; py <= cy + radius; ++py)
            for (int px = cx - radius; px <= cx + radius; ++px)
                if (after[std::size_t(py) * width + px] != before[std::size_t(py) * width + px])
                    ++changed;
        return changed;
    };
    std::vector<std::uint32_t> after;
    ASSERT_TRUE(eventually([&] {
        after = screenNow(phone, width, height);
        return changedNear(after, 0.3, 0.5) > 0 && changedNear(after, 0.7, 0.5) > 0;
    })) << "a mark where each finger ended";
    EXPECT_EQ(changedNear(after, 0.4, 0.5), 0) << "no finger stayed where it came down";
    EXPECT_EQ(changedNear(after, 0.6, 0.5), 0);
    EXPECT_THAT(stream.logged(), Not(HasSubstr("Touches ignored")));

    stream.child.closeInput();
    EXPECT_EQ(stream.child.wait(10s), 0);
}

// A peer that names the features given and keeps the texts the host sends it of
// the kinds those features add, and its pings' echoes, in the order they came.
class FeaturePeer {
  public:
    FeaturePeer(std::uint16_t port, std::vector<std::string> features) {
        queue_.sync([&] {
            wire_ = std::make_shared<Wire>(
                TransportConnection::outgoing("127.0.0.1", port, Pairing::tls(pairingKey())),
                queue_, WireSettings{.features = std::move(features)});
            wire_->onMessage = [this](Kind kind, Bytes payload) {
                std::lock_guard lock(mutex_);
                if (isFeatureKind(toByte(kind)) || kind == Kind::ping)
                    texts_.emplace_back(kind, asText(payload));
            };
            wire_->onReady = [this] { ready_ = true; };
            wire_->start();
        });
        eventually([&] { return ready_.load(); });
    }
    ~FeaturePeer() {
        queue_.sync([&] {
            wire_->close("Disconnected");
            wire_.reset();
        });
    }
    void send(Kind kind, const Bytes& payload) {
        queue_.sync([&] { wire_->send(kind, payload); });
    }
    std::vector<std::string> texts(Kind kind) {
        std::lock_guard lock(mutex_);
        std::vector<std::string> found;
        for (const auto& [of, text] : texts_)
            if (of == kind) found.push_back(text);
        return found;
    }

  private:
    SerialQueue queue_{"feature peer"};
    std::shared_ptr<Wire> wire_;
    std::atomic<bool> ready_ = false;
    std::mutex mutex_;
    std::vector<std::pair<Kind, std::string>> texts_;
};

// A peer's text goes onto the pasteboard; a change on the device goes to the
// watching peer, which got the text held when it joined, and the peer's own
// text does not come back to it.
TEST(HostClipboard, ThePasteboardGoesBothWays) {
    BootedDevice phone("iPhone 16 Pro");
    StreamingProcess stream(phone.udid());
    ASSERT_TRUE(stream.logs("Ready to stream")) << stream.logged();
    const std::uint16_t port = portOf(phone.udid());
    ASSERT_NE(port, 0);
    const std::string fromPeer = "from the headset ✓";
    auto set = headset({"clipboard", "set", fromPeer}, port);
    ASSERT_EQ(set.status, 0) << set.out << set.err;
    EXPECT_TRUE(eventually([&] {
        return xcrun({"simctl", "pbpaste", phone.udid()}).out == fromPeer;
    }));

    auto get = headset({"clipboard", "get"}, port);
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, fromPeer + "\n");

    FeaturePeer watching(port, {"clipboard"});
    ASSERT_TRUE(eventually([&] { return watching.texts(Kind::clipboard).size() == 1; }));
    EXPECT_EQ(watching.texts(Kind::clipboard)[0], fromPeer);
    auto copied =
        run({"/bin/sh", "-c", "printf '%s' 'from the device' | \"$0\" simctl pbcopy \"$1\"",
             xcrunPath(), phone.udid()});
    ASSERT_EQ(copied.status, 0) << copied.err;
    ASSERT_TRUE(eventually([&] { return watching.texts(Kind::clipboard).size() == 2; }, 10s))
        << stream.logged();
    EXPECT_EQ(watching.texts(Kind::clipboard)[1], "from the device");

    stream.child.closeInput();
    EXPECT_EQ(stream.child.wait(10s), 0);
}

// A dropped file keeps no more of the peer's name than a known extension.
TEST(HostMedia, AStoredFileHasAtMostAKnownExtensionOfThePeersName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"photo.PNG", ".png"},   {"clip.mov", ".mov"}, {"a.tar.jpeg", ".jpeg"},
        {"../../x.png", ".png"}, {"notes.txt", ""},    {"noextension", ""},
        {"evil.png/..", ""},     {".png.sh", ""},      {"x.png ", ""},
    };
    for (const auto& [name, extension] : cases) EXPECT_EQ(mediaExtension(name), extension) << name;
}

// The media folders the host made and did not remove.
std::vector<fs::path> mediaFoldersLeft() {
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        if (entry.path().filename().string().starts_with("kestrow-media-"))
            left.push_back(entry.path());
    return left;
}

// A picture goes into the photo library and a URL opens; a file the simulator
// does not take, and a URL without a scheme, are said to the sender; no file is
// left behind either way.
TEST(HostMedia, DropsPicturesAndOpensUrlsAndSaysWhatItRefused) {
    BootedDevice phone("iPhone 16 Pro");
    StreamingProcess stream(phone.udid());
    ASSERT_TRUE(stream.logs("Ready to stream")) << stream.logged();
    const std::uint16_t port = portOf(phone.udid());
    ASSERT_NE(port, 0);
    const fs::path picture = testRoot() / "screen shot.png";
    ASSERT_EQ(xcrun({"simctl", "io", phone.udid(), "screenshot", picture.string()}).status, 0);
    const simkit::PhotoLibrary photos(phone.folder());
    const std::size_t before = photos.count();

    auto dropped = headset({"drop", picture.string()}, port);
    ASSERT_EQ(dropped.status, 0) << dropped.out << dropped.err;
    EXPECT_TRUE(eventually([&] { return photos.count() == before + 1; })) << stream.logged();
    EXPECT_TRUE(stream.logs("Added screen shot.png to the photo library"));

    auto opened = headset({"open-url", "https://example.com/a?b=c"}, port);
    ASSERT_EQ(opened.status, 0) << opened.out << opened.err;
    EXPECT_TRUE(eventually([&] {
        auto status = RuntimeClient(phone.folder()).run({"status"});
        return status.out.find("\"url\":\"https://example.com/a?b=c\"") != std::string::npos;
    })) << "the device shows the URL";

    FeaturePeer peer(port, {"media"});
    peer.send(Kind::media, MediaMessage{"../../notes.png", toBytes("not a picture")}.encode());
    peer.send(Kind::url, toBytes("example.com"));
    peer.send(Kind::ping, Bytes(8, 7));
    ASSERT_TRUE(eventually([&] { return !peer.texts(Kind::ping).empty(); }, 20s))
        << stream.logged();
    const auto problems = peer.texts(Kind::problem);
    ASSERT_EQ(problems.size(), 2u) << "the echo of a later ping waits for the refusals";
    EXPECT_EQ(problems[0], "Not opened: not an absolute URL with a scheme");
    EXPECT_THAT(problems[1], HasSubstr("The simulator did not take ../../notes.png: "));
    EXPECT_THAT(stream.logged(), HasSubstr("The simulator did not take ../../notes.png"));
    EXPECT_EQ(photos.count(), before + 1);
    EXPECT_TRUE(mediaFoldersLeft().empty());
    EXPECT_FALSE(fs::exists(testRoot() / "notes.png"));

    const fs::path notPicture = testRoot() / "notes.png";
    std::ofstream(notPicture) << "not a picture";
    auto refused = headset({"drop", notPicture.string()}, port);
    EXPECT_EQ(refused.status, 7) << refused.out << refused.err;
    EXPECT_THAT(refused.err, HasSubstr("The simulator did not take notes.png: "));
    EXPECT_EQ(photos.count(), before + 1);

    stream.child.closeInput();
    EXPECT_EQ(stream.child.wait(10s), 0);
}

}  // namespace
}  // namespace kestrow::test
