#include "HeadsetTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>

#include "TestScreen.h"
#include "platform/Places.h"
#include "shared/Hello.h"
#include "shared/Pairing.h"
#include "shared/Wire.h"
#include "simkit/stamp/FrameStamp.h"
#include "streaming/Encoder.h"
#include "streaming/MemoryPicture.h"
#include "support/TestSupport.h"
#include "support/WireFrames.h"

namespace kestrow::test {

PreSharedKey documentedKey() {
    // docs/protocol.md: "ABCD2345" gives this key.
    const Bytes bytes = unhex("b57476a9cedd66ea271d2323b4fd06029672f544ca7b9b397d6cc9a103d2ce0e");
    PreSharedKey key{};
    std::copy_n(bytes.begin(), key.size(), key.begin());
    return key;
}

TestHost::TestHost(Options options) : options_(std::move(options)) {
    queue_.sync([&] {
        listener_ = std::make_shared<TransportListener>(queue_, Pairing::tls(options_.key),
                                                        options_.service);
        listener_->newConnectionHandler = [this](std::shared_ptr<Connection> connection) {
            accept(std::move(connection));
        };
        listener_->start();
    });
    if (options_.service) {
        // The announcement follows the listener's ready state: wait for it.
        EXPECT_TRUE(eventually([&] {
            return std::filesystem::exists(places::runtimeDir() / "services" /
                                           options_.service->type / options_.service->name);
        }));
    }
}

TestHost::~TestHost() {
    queue_.sync([&] {
        listener_->cancel();
        listener_.reset();
        for (auto& wire : wires_) wire->close("test over");
        wires_.clear();
        for (auto& connection : raw_) connection->cancel();
        raw_.clear();
    });
}

std::string TestHost::address() const {
    return "127.0.0.1:" + std::to_string(listener_->port());
}

std::vector<Message> TestHost::received() {
    return queue_.sync([&] { return received_; });
}

std::vector<Message> TestHost::input() {
    std::vector<Message> result;
    for (auto& message : received()) {
        if (message.first != Kind::ping) result.push_back(std::move(message));
    }
    return result;
}

std::vector<std::string> TestHost::closes() {
    return queue_.sync([&] { return closes_; });
}

void TestHost::accept(std::shared_ptr<Connection> connection) {
    if (options_.rawVersion) {
        const Bytes frame = frameOf(Kind::version, toBytes(*options_.rawVersion));
        std::weak_ptr<Connection> weak = connection;
        connection->setStateHandler(
            [weak, frame](Connection::State state, const std::optional<NetworkError>&) {
                auto strong = weak.lock();
                if (state == Connection::State::ready && strong)
                    strong->send({frame, {}, {}}, [](Bytes, const std::optional<NetworkError>&) {});
            });
        connection->start(queue_);
        raw_.push_back(std::move(connection));
        return;
    }
    auto wire = std::make_shared<Wire>(std::move(connection), queue_,
                                       WireSettings{.features = options_.features});
    std::weak_ptr<Wire> weak = wire;
    wire->onReady = [this, weak] {
        auto self = weak.lock();
        for (const auto& [kind, payload] : options_.greeting) self->send(kind, payload);
        if (options_.endAfterGreeting) self->close("greeted");
    };
    wire->onMessage = [this, weak](Kind kind, Bytes payload) {
        if (kind == Kind::ping) {
            if (auto self = weak.lock()) self->send(Kind::ping, payload);
        } else if (auto self = weak.lock(); self && options_.answer) {
            for (const auto& [answerKind, answer] : options_.answer({kind, payload}))
                self->send(answerKind, answer);
        }
        received_.emplace_back(kind, std::move(payload));
    };
    wire->onClose = [this](const std::string& reason) { closes_.push_back(reason); };
    wire->start();
    wires_.push_back(std::move(wire));
}

namespace {

std::shared_ptr<const ScreenPicture> stampedScreen(int width, int height, int frameNumber) {
    auto screen = std::make_shared<MemoryPicture>(width, height);
    drawScreen(*screen, frameNumber);
    stamp::draw(screen->mutablePixels(), width, height, screen->bytesPerRow(),
                {static_cast<std::uint32_t>(frameNumber), stamp::nowMicroseconds()});
    return screen;
}

// The encoder's outputs, in order, as the test thread waits for them.
class Outputs final : public EncodedSink {
  public:
    void encoded(const PictureSink&, std::optional<Payload> config, Payload frame) override {
        std::lock_guard lock(mutex_);
        outputs_.push_back({std::move(config), std::move(frame)});
        changed_.notify_all();
    }

    std::pair<std::optional<Bytes>, Bytes> next() {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return !outputs_.empty(); })) {
            ADD_FAILURE() << "the encoder gave nothing";
            return {};
        }
        // Swapped out rather than moved: GCC 12 misreads the moved-from pair as uninitialised.
        std::pair<std::optional<Bytes>, Bytes> output;
        output.swap(outputs_.front());
        outputs_.erase(outputs_.begin());
        return output;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::optional<Bytes>, Bytes>> outputs_;
};

}  // namespace

RecordedStream recordStream(int width, int height) {
    RecordedStream stream;
    stream.width = width;
    stream.height = height;
    stream.first = stampedScreen(stream.width, stream.height, 0);
    stream.second = stampedScreen(stream.width, stream.height, 3);
    auto queue = std::make_shared<SerialQueue>("host");
    auto outputs = std::make_shared<Outputs>();
    auto encoder = Encoder::create(stream.width, stream.height, queue, outputs);
    auto encode = [&](std::shared_ptr<const ScreenPicture> screen, bool key) {
        queue->post([encoder, screen, key] { encoder->encode(screen, key); });
        return outputs->next();
    };
    auto [config, firstKey] = encode(stream.first, true);
    auto [noConfig, secondDelta] = encode(stream.second, false);
    auto [secondConfig, secondKey] = encode(stream.second, true);
    EXPECT_TRUE(config && !noConfig && secondConfig);
    stream.config = config.value_or(Bytes{});
    stream.firstKey = std::move(firstKey);
    stream.secondDelta = std::move(secondDelta);
    stream.secondConfig = secondConfig.value_or(Bytes{});
    stream.secondKey = std::move(secondKey);
    queue->sync([&] { encoder.reset(); });
    return stream;
}

std::vector<EncodedFrame> encodedStream(int width, int height, int count) {
    auto queue = std::make_shared<SerialQueue>("host");
    auto outputs = std::make_shared<Outputs>();
    auto encoder = Encoder::create(width, height, queue, outputs);
    std::vector<EncodedFrame> frames;
    for (int number = 0; number < count; ++number) {
        auto screen = stampedScreen(width, height, number);
        queue->post([encoder, screen, key = number == 0] { encoder->encode(screen, key); });
        auto [config, frame] = outputs->next();
        frames.push_back({std::move(config), std::move(frame)});
    }
    EXPECT_TRUE(count == 0 || frames.front().config);
    queue->sync([&] { encoder.reset(); });
    return frames;
}

const RecordedStream& recordedStream() {
    static const RecordedStream stream = recordStream(384, 640);  // a readable frame stamp
    return stream;
}

Bytes helloPayload(const RecordedStream& stream) {
    Hello hello{"iPhone 16 Pro", "iPhone-16-Pro", 1, stream.width, stream.height, {2.78, 5.81}};
    return encodeJSON(hello);
}

std::optional<PngPicture> readPng(const std::filesystem::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_BGR;
    PngPicture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    picture.bgr.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.bgr.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

double psnr(const PngPicture& picture, const ScreenPicture& source) {
    double squares = 0;
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* original =
            source.pixels() + static_cast<std::size_t>(y) * source.bytesPerRow();
        const std::uint8_t* shown =
            picture.bgr.data() + static_cast<std::size_t>(y) * picture.width * 3;
        for (int x = 0; x < picture.width; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                const double difference =
                    double(shown[x * 3 + channel]) - original[x * 4 + channel];
                squares += difference * difference;
            }
        }
    }
    const double meanSquare = squares / (3.0 * picture.width * picture.height);
    return meanSquare == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / meanSquare);
}

HeadsetProcess::HeadsetProcess(const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment,
                               const std::optional<std::filesystem::path>& input) {
    static int runs = 0;
    log_ = testRoot() / ("headset-" + std::to_string(++runs) + ".log");
    // The shell only sets up standard input, then becomes the tool.
    std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"$HEADSET_INPUT\"",
                                        (buildDir() / "bin" / "kestrow-headset").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<std::string> variables = {"KESTROW_ANNOUNCER=local",
                                          "HEADSET_INPUT=" + input.value_or("/dev/null").string()};
    variables.insert(variables.end(), environment.begin(), environment.end());
    child_ = std::make_unique<Child>(
        Child::Options{.arguments = command, .environment = variables, .output = log_});
}

std::string HeadsetProcess::output() const {
    return readFile(log_);
}

bool HeadsetProcess::catches(int signal) const {
    const std::string process = "/proc/" + std::to_string(pid());
    // The shell that sets up standard input has handlers of its own until it becomes the tool.
    if (readFile(process + "/comm") != "kestrow-headset\n") return false;
    // "SigCgt:\t<hex mask>": bit signal - 1 is set for a signal with a handler.
    std::istringstream status(readFile(process + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigCgt:"))
            return std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1;
    }
    return false;
}

ToolRun HeadsetProcess::wait(std::chrono::milliseconds limit) {
    ToolRun run;
    run.status = child_->wait(limit);
    run.output = output();
    run.signalled = child_->signalled();
    return run;
}

std::string pairingKeyVariable() {
    return "KESTROW_PAIRING_KEY=" + hex(documentedKey());
}

ToolRun runHeadset(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment,
                   const std::optional<std::filesystem::path>& input,
                   std::chrono::milliseconds limit) {
    return HeadsetProcess(arguments, environment, input).wait(limit);
}

int occurrences(const std::string& output, const std::string& text) {
    int count = 0;
    for (auto at = output.find(text); at != std::string::npos;
         at = output.find(text, at + text.size()))
        ++count;
    return count;
}

}  // namespace kestrow::test
