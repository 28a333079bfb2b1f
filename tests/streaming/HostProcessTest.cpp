// The streaming process end to end: `kestrow <UDID>` for a booted stand-in device,
// and headsets made of the project's own Wire that hold the pairing code.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>

#include "H264Decoder.h"
#include "HostFixture.h"
#include "SimkitFixture.h"
#include "StreamingProcess.h"
#include "app/FakeTool.h"
#include "base/SerialQueue.h"
#include "kit/SimBridge.h"
#include "pairing/PairingCodeStore.h"
#include "platform/LocalRegistry.h"
#include "platform/Pipe.h"
#include "platform/Places.h"
#include "platform/TransportConnection.h"
#include "platform/WriteAll.h"
#include "shared/ControlMessages.h"
#include "shared/Hello.h"
#include "shared/Pairing.h"
#include "shared/Wire.h"
#include "simkit/stamp/FrameStamp.h"
#include "simkit/tools/RuntimeClient.h"
#include "streaming/ScreenPicture.h"
#include "support/CloseReasons.h"
#include "support/ProbedVideo.h"
#include "support/TestSupport.h"

namespace kestrow::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

using Message = std::pair<Kind, Bytes>;

// A headset: connects to the streaming process and collects what it sends.
class Headset {
  public:
    Headset(std::uint16_t port, const PreSharedKey& key) {
        queue_.sync([&] {
            wire_ = std::make_shared<Wire>(
                TransportConnection::outgoing("127.0.0.1", port, Pairing::tls(key)), queue_);
            wire_->onMessage = [this](Kind kind, Bytes payload) {
                std::lock_guard lock(mutex_);
                messages_.emplace_back(kind, std::move(payload));
                changed_.notify_all();
            };
            wire_->onClose = [this](const std::string& reason) {
                std::lock_guard lock(mutex_);
                closed_ = reason;
                changed_.notify_all();
            };
            wire_->start();
        });
    }
    ~Headset() {
        queue_.sync([&] {
            wire_->close("Disconnected");
            wire_.reset();
        });
    }

    // The next message, or nothing within the limit.
    std::optional<Message> next(std::chrono::milliseconds limit = 20s) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, limit, [&] { return !messages_.empty(); }))
            return std::nullopt;
        Message message = std::move(messages_.front());
        messages_.pop_front();
        return message;
    }
    // The next message of that kind, skipping others.
    std::optional<Bytes> next(Kind kind) {
        while (auto message = next()) {
            if (message->first == kind) return message->second;
        }
        return std::nullopt;
    }

    void send(Kind kind, const Bytes& payload) {
        queue_.sync([&] { wire_->send(kind, payload); });
    }

    std::optional<std::string> closedReason(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return closed_.has_value(); });
        return closed_;
    }

  private:
    SerialQueue queue_{"headset"};
    std::shared_ptr<Wire> wire_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Message> messages_;
    std::optional<std::string> closed_;
};

// The posture agents the streaming process started: its children by that name.
std::vector<pid_t> agentsOf(pid_t parent) {
    std::vector<pid_t> agents;
    for (const auto& process : processes()) {
        if (process.name == "posture-agent" && process.parent == parent && process.state != 'Z')
            agents.push_back(process.pid);
    }
    return agents;
}

// Pixels that differ clearly between two pictures within a square around (x, y).
int changedNear(const DecodedPicture& a, const DecodedPicture& b, int x, int y, int radius) {
    int changed = 0;
    for (int row = y - radius; row < y + radius; ++row) {
        for (int column = x - radius; column < x + radius; ++column) {
            int difference = 0;
            for (int channel = 0; channel < 3; ++channel) {
                difference = std::max(difference, std::abs(int(a.pixel(column, row)[channel]) -
                                                           int(b.pixel(column, row)[channel])));
            }
            if (difference > 40) ++changed;
        }
    }
    return changed;
}

// The likeness of a decoded picture and the device's own, between the status bar
// and the frame stamp: the clock may have moved on since the picture was sent.
double psnrOfContent(const DecodedPicture& picture, const ScreenPicture& source) {
    return psnr(picture, source, source.width() / 10,
                stamp::area(source.width(), source.height()).y);
}

fs::path storedCodeFile() {
    return places::configHome() / "kestrow" / "pairing-code";
}

// A pipe holding these bytes with its writer closed, as a hub hands a stream its
// key; its reading end is inherited by the next child this test starts.
struct HandedPipe {
    Descriptor read;
    ino_t inode = 0;

    explicit HandedPipe(std::string_view content) {
        auto pipe = makePipe();
        if (!pipe || !writeAll(pipe->write.get(), content)) throw std::runtime_error("no pipe");
        read = std::move(pipe->read);
        struct stat status {};
        ::fstat(read.get(), &status);
        inode = status.st_ino;
        ::fcntl(read.get(), F_SETFD, 0);
    }
    std::string variable() const { return "KESTROW_KEY_FD=" + std::to_string(read.get()); }
    // Whether the process holds a descriptor of this pipe.
    bool heldBy(pid_t pid) const {
        const std::string link = "pipe:[" + std::to_string(inode) + "]";
        std::error_code ignored;
        for (const auto& entry :
             fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
            if (fs::read_symlink(entry.path(), ignored) == link) return true;
        }
        return false;
    }
};

std::string_view bytesOf(const PreSharedKey& key) {
    return {reinterpret_cast<const char*>(key.data()), key.size()};
}

TEST(HostProcess, StreamsABootedDeviceToTheHeadsetThatHoldsTheCode) {
    BootedDevice phone("iPhone 16 Pro");
    StreamingProcess stream(phone.udid());
    ASSERT_TRUE(stream.logs("Ready to stream")) << stream.logged();
    EXPECT_THAT(stream.logged(), HasSubstr("[Stream] Attached to iPhone 16 Pro (1179x2556)\n"));
    const std::uint16_t port = portOf(phone.udid());
    ASSERT_NE(port, 0);

    auto first = std::make_unique<Headset>(port, pairingKey());
    auto hello = first->next();
    ASSERT_TRUE(hello) << stream.logged();
    ASSERT_EQ(hello->first, Kind::hello);
    auto greeting = decodeJSON<Hello>(hello->second);
    ASSERT_TRUE(greeting);
    EXPECT_EQ(greeting->name, "iPhone 16 Pro");
    EXPECT_EQ(greeting->model, "iPhone-16-Pro");
    EXPECT_EQ(greeting->width, 1178);
    EXPECT_EQ(greeting->height, 2556);
    ASSERT_EQ(greeting->inches.size(), 2u);
    EXPECT_NEAR(greeting->inches[0], 1179 / 460.0, 0.01);

    // A key frame of the still screen, without any change on it.
    auto config = first->next();
    ASSERT_TRUE(config);
    ASSERT_EQ(config->first, Kind::config);
    auto keyFrame = first->next();
    ASSERT_TRUE(keyFrame);
    ASSERT_EQ(keyFrame->first, Kind::frame);
    H264Decoder decoder(config->second);
    ASSERT_TRUE(decoder.ready());
    auto still = decoder.decode(keyFrame->second);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->width, 1178);
    EXPECT_EQ(still->height, 2556);
    auto stillStamp = stamp::read(still->bgra.data(), still->width, still->height, still->width * 4,
                                  stamp::Pixels::bgra);
    ASSERT_TRUE(stillStamp) << "the picture is the device's own";
    {
        SimBridge bridge(phone.udid());
        EXPECT_GT(psnrOfContent(*still, *bridge.currentSurface()), 35);
    }

    // A tap shows its mark in the next pictures.
    first->send(Kind::touch, touchPayload(TouchPhase::down, 0.25f, 0.75f));
    first->send(Kind::touch, touchPayload(TouchPhase::up, 0.25f, 0.75f));
    std::optional<DecodedPicture> touched;
    for (int frames = 0;
         frames < 50 && !(touched && changedNear(*still, *touched, 294, 1916, 60) > 2000);
         ++frames) {
        auto frame = first->next(Kind::frame);
        ASSERT_TRUE(frame) << stream.logged();
        if (auto picture = decoder.decode(*frame)) touched = std::move(picture);
    }
    ASSERT_TRUE(touched);
    EXPECT_GT(changedNear(*still, *touched, 294, 1916, 60), 2000) << "the mark of the tap";
    auto touchedStamp = stamp::read(touched->bgra.data(), touched->width, touched->height,
                                    touched->width * 4, stamp::Pixels::bgra);
    ASSERT_TRUE(touchedStamp);
    EXPECT_GT(touchedStamp->frame, stillStamp->frame);
    EXPECT_TRUE(stream.logs("touch down 0.250, 0.750\n"));
    EXPECT_TRUE(stream.logs(" fps, ", 10s)) << "the statistics line";

    // A second headset takes over.
    Headset second(port, pairingKey());
    auto secondHello = second.next();
    ASSERT_TRUE(secondHello);
    EXPECT_EQ(secondHello->first, Kind::hello);
    EXPECT_EQ(second.next()->first, Kind::config);
    EXPECT_EQ(second.next()->first, Kind::frame);
    EXPECT_TRUE(first->closedReason(10s));
    EXPECT_TRUE(stream.logs("Disconnected: Replaced by a newer connection\n"));

    stream.child.closeInput();
    EXPECT_EQ(stream.child.wait(10s), 0);
    EXPECT_FALSE(fs::exists(places::stateHome() / "kestrow")) << "only the hub role keeps a log";
}

// Our own headsets name the viewers feature: two watching one simulator both
// decode it, neither replacing the other. The screen is still, so the first
// gets its second picture from the key frame the second one's arrival brings.
TEST(HostProcess, TwoHeadsetToolsWatchOneSimulatorAtOnce) {
    BootedDevice phone("iPhone 16 Pro");
    StreamingProcess stream(phone.udid());
    ASSERT_TRUE(stream.logs("Ready to stream")) << stream.logged();
    const std::string code = readFile(places::configHome() / "kestrow" / "pairing-code");
    auto watch = [&](const std::string& name, const std::string& frames) {
        return std::make_unique<Child>(Child::Options{
            .arguments = {(buildDir() / "bin" / "kestrow-headset").string(), "--code", code,
                          "watch", phone.udid(), "--png", (testRoot() / (name + ".png")).string(),
                          "--frames", frames, "--stats", "0"},
            .environment = {"KESTROW_ANNOUNCER=local"},
            .output = testRoot() / (name + ".log")});
    };
    auto first = watch("first", "2");
    ASSERT_TRUE(stream.logs("Viewer connected: ")) << stream.logged();
    auto second = watch("second", "1");
    for (const auto& [child, name] : {std::pair{first.get(), "first"}, {second.get(), "second"}}) {
        EXPECT_EQ(child->wait(60s), 0) << readFile(testRoot() / (std::string(name) + ".log"));
        const std::string png = readFile(testRoot() / (std::string(name) + ".png"));
        EXPECT_TRUE(png.starts_with("\x89PNG")) << name;
    }
    EXPECT_THAT(stream.logged(), Not(HasSubstr("Replaced by a newer connection")));
    stream.child.closeInput();
    EXPECT_EQ(stream.child.wait(10s), 0);
}

// A headset tool records what it watches: from the key frame its arrival brings,
// each frame timed as it came, the file ending when watching does. A drag keeps
// the screen changing meanwhile.
TEST(HostProcess, TheHeadsetToolRecordsTheStreamItWatches) {
    BootedDevice phone("iPhone 16 Pro");
    StreamingProcess stream(phone.udid());
    ASSERT_TRUE(stream.logs("Ready to stream")) << stream.logged();
    const fs::path file = testRoot() / "watched.mkv";
    const fs::path log = testRoot() / "record.log";
    Child watch(
        {.arguments = {(buildDir() / "bin" / "kestrow-headset").string(), "--code",
                       readFile(places::configHome() / "kestrow" / "pairing-code"), "watch",
                       phone.udid(), "--record", file.string(), "--for", "2", "--stats", "0"},
         .environment = {"KESTROW_ANNOUNCER=local"},
         .pipeInput = true,
         .output = log});
    auto shows = [&](const std::string& text) {
        return eventually([&] { return readFile(log).find(text) != std::string::npos; });
    };
    ASSERT_TRUE(shows("Recording " + file.string() + "\n")) << readFile(log);
    const auto started = std::chrono::steady_clock::now();
    watch.write("drag 0.2 0.2 0.8 0.8 --ms 1500\n");
    ASSERT_TRUE(shows("Recorded " + file.string() + ": ")) << readFile(log);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    watch.closeInput();
    EXPECT_EQ(watch.wait(30s), 0) << readFile(log);

    auto video = probeVideo(file);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->codec, "h264");
    EXPECT_EQ(std::pair(video->width, video->height), std::pair(1178, 2556));
    EXPECT_TRUE(video->startsWithKey);
    EXPECT_GT(video->frames, 10) << "the drag's pictures";
    EXPECT_NEAR(video->duration, wall, 0.02 * wall) << readFile(log);
    EXPECT_THAT(readFile(log), HasSubstr(" frames, ")) << readFile(log);
    stream.child.closeInput();
    EXPECT_EQ(stream.child.wait(10s), 0);
}

// Without a hub, the end of its input means nothing: it streams until stopped.
TEST(HostProcess, StartedByHandItIgnoresTheEndOfItsInput) {
    BootedDevice phone("iPhone 16 Pro");
    const fs::path log = testRoot() / "stream.log";
    Child stream({.arguments = {kestrowProgram().string(), phone.udid()},
                  .environment = {"KESTROW_ANNOUNCER=local"},
                  .pipeInput = true,
                  .output = log});
    ASSERT_TRUE(
        eventually([&] { return readFile(log).find("Ready to stream") != std::string::npos; }, 30s))
        << readFile(log);
    stream.closeInput();
    EXPECT_FALSE(stream.wait(300ms));
    ::kill(stream.pid(), SIGTERM);
    EXPECT_EQ(stream.wait(10s), 0);
}

// The foldable streams through its posture agent: the headset's hinge reaches the
// device (clamped to 180 degrees), the device's hinge comes back to the headset,
// and unfolding switches the stream to the inner screen with a new hello and key
// frame. The agent ends with the streaming process.
TEST(HostProcess, StreamsTheFoldableThroughItsPostureAgent) {
    BootedDevice duo("iPhone Duo");
    StreamingProcess stream(duo.udid());
    ASSERT_TRUE(stream.logs("Ready to stream")) << stream.logged();
    std::vector<pid_t> agents;
    ASSERT_TRUE(eventually([&] { return (agents = agentsOf(stream.child.pid())).size() == 1; }))
        << "one posture agent";

    Headset headset(portOf(duo.udid()), pairingKey());
    auto hello = headset.next(Kind::hello);
    ASSERT_TRUE(hello) << stream.logged();
    auto folded = decodeJSON<Hello>(*hello);
    ASSERT_TRUE(folded);
    ASSERT_TRUE(headset.next(Kind::config));
    ASSERT_TRUE(headset.next(Kind::frame));

    headset.send(Kind::hinge, floatBytes({200.0f}));
    // The device's hinge comes back, and the host switches to the inner screen: a
    // hello of its size, then a config and a key frame. The hinge report and the
    // switch may arrive in either order.
    bool hingeBack = false;
    std::optional<Hello> unfolded;
    std::optional<Bytes> config, frame;
    while (!hingeBack || !frame) {
        auto message = headset.next();
        ASSERT_TRUE(message) << "hinge back: " << hingeBack << "\n" << stream.logged();
        auto& [kind, payload] = *message;
        if (kind == Kind::hinge) {
            hingeBack = hingeBack || HingeMessage::decode(payload) == HingeMessage{180.0f};
        } else if (kind == Kind::hello) {
            unfolded = decodeJSON<Hello>(payload);
            config.reset();
        } else if (kind == Kind::config && unfolded) {
            config = payload;
        } else if (kind == Kind::frame && config) {
            frame = payload;
        }
    }
    auto status = nlohmann::json::parse(simkit::RuntimeClient(duo.folder()).run({"status"}).out);
    EXPECT_EQ(status["hinge"], 180.0) << "the device's own hinge";
    EXPECT_THAT(stream.logged(), HasSubstr("Now showing screen 2\n"));
    ASSERT_TRUE(unfolded);
    EXPECT_EQ(unfolded->display, 2u);
    EXPECT_NE(std::pair(unfolded->width, unfolded->height),
              std::pair(folded->width, folded->height));
    H264Decoder decoder(*config);
    auto picture = decoder.decode(*frame);
    ASSERT_TRUE(picture) << "a key frame of the inner screen";
    EXPECT_EQ(picture->width, static_cast<int>(unfolded->width));
    EXPECT_EQ(picture->height, static_cast<int>(unfolded->height));

    // Folded again: back to the outer screen.
    headset.send(Kind::hinge, floatBytes({0.0f}));
    EXPECT_TRUE(stream.logs("Now showing screen 1\n")) << stream.logged();

    stream.child.closeInput();
    EXPECT_EQ(stream.child.wait(10s), 0);
    EXPECT_TRUE(eventually([&] { return ended(agents.front()); }, 2s))
        << "the agent ends with its host";
}

TEST(HostProcess, AHeadsetWithAnotherCodeGetsNothing) {
    BootedDevice phone("iPhone 16 Pro");
    StreamingProcess stream(phone.udid());
    ASSERT_TRUE(stream.logs("Ready to stream")) << stream.logged();
    PreSharedKey wrong = pairingKey();
    wrong[0] ^= 1;
    Headset stranger(portOf(phone.udid()), wrong);
    EXPECT_EQ(stranger.closedReason(15s), std::string(closeReason::refusedCode));
    EXPECT_FALSE(stranger.next(100ms));
}

// Started by a hub, it takes the key from the descriptor and the model from its
// environment instead of deriving and listing them: a headset with the stored
// code's key is refused, one with the handed key is greeted with the handed model.
TEST(HostProcess, TakesTheHandedKeyAndModelInsteadOfTheStoredCodeAndTheListing) {
    BootedDevice phone("iPhone 16 Pro");
    const PreSharedKey stored = Pairing::key(kestrow::pairingCode(storedCodeFile()));
    const PreSharedKey handed = Pairing::key("HANDED23");
    ASSERT_NE(handed, stored);
    HandedPipe pipe(bytesOf(handed));
    StreamingProcess stream(phone.udid(), {pipe.variable(), "KESTROW_MODEL=Handed-Model"});
    pipe.read.reset();
    ASSERT_TRUE(stream.logs("Ready to stream")) << stream.logged();
    EXPECT_FALSE(pipe.heldBy(stream.child.pid())) << "read once and closed";
    const std::uint16_t port = portOf(phone.udid());

    Headset headset(port, handed);
    auto hello = headset.next(Kind::hello);
    ASSERT_TRUE(hello) << stream.logged();
    auto greeting = decodeJSON<Hello>(*hello);
    ASSERT_TRUE(greeting);
    EXPECT_EQ(greeting->model, "Handed-Model");
    Headset stranger(port, stored);
    EXPECT_EQ(stranger.closedReason(15s), std::string(closeReason::refusedCode));
}

// A handed key cut short (a hub gone while it wrote it) is no failure: the stream
// derives the key from the stored code as when started by hand.
TEST(HostProcess, AKeyCutShortFallsBackToTheStoredCode) {
    BootedDevice phone("iPhone 16 Pro");
    const PreSharedKey stored = Pairing::key(kestrow::pairingCode(storedCodeFile()));
    HandedPipe pipe(bytesOf(stored).substr(1));
    StreamingProcess stream(phone.udid(), {pipe.variable()});
    pipe.read.reset();
    ASSERT_TRUE(stream.logs("Ready to stream")) << stream.logged();
    Headset headset(portOf(phone.udid()), stored);
    EXPECT_TRUE(headset.next(Kind::hello)) << stream.logged();
}

TEST(HostProcess, AShutDownSimulatorCannotBeStreamed) {
    std::string udid = device("iPhone 16 Pro").folder.udid();
    StreamingProcess stream(udid);
    EXPECT_EQ(stream.child.wait(30s), 1);
    EXPECT_THAT(stream.logged(),
                HasSubstr("[Stream] Could not start: That simulator is not booted\n"));
}

TEST(HostProcess, WithoutAScreenListingItAssumes460PixelsPerInch) {
    BootedDevice phone("iPhone 16 Pro");
    writeScript(testRoot() / "xcrun",
                "if [ \"$1\" = devicectl ] && [ \"$3\" = info ]; then\n"
                "  echo 'No displays here.' >&2; exit 1\nfi\n"
                "exec '" +
                    xcrunPath() + "' \"$@\"\n");
    StreamingProcess stream(phone.udid(), {"KESTROW_XCRUN=" + (testRoot() / "xcrun").string()});
    ASSERT_TRUE(stream.logs("Ready to stream")) << stream.logged();
    EXPECT_THAT(stream.logged(), HasSubstr("Screen size unknown; assuming 460 pixels per inch\n"));
    Headset headset(portOf(phone.udid()), pairingKey());
    auto hello = headset.next(Kind::hello);
    ASSERT_TRUE(hello);
    auto greeting = decodeJSON<Hello>(*hello);
    ASSERT_TRUE(greeting);
    EXPECT_EQ(greeting->display, 1u);
    EXPECT_NEAR(greeting->inches[0], 1179 / 460.0, 1e-9);
    EXPECT_NEAR(greeting->inches[1], 2556 / 460.0, 1e-9);
}

}  // namespace
}  // namespace kestrow::test
