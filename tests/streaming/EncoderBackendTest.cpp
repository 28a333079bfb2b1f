#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/SerialQueue.h"
#include "streaming/Encoder.h"
#include "streaming/EncoderBackend.h"
#include "streaming/MemoryPicture.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Kind = EncoderBackend::Received::Kind;
using Submission = EncoderBackend::Submission;

// What the Encoder asked of its backend, and the backend's answers, in order.
struct Script {
    std::mutex mutex;
    std::vector<std::string> asked;
    std::set<std::string> threads;                      // the threads the backend was called on
    std::deque<EncoderBackend::Submitted> submissions;  // accepted once none are left
    std::deque<EncoderBackend::Received> packets;       // pending once none are left

    void note(std::string call) {
        char thread[16] = {};
        pthread_getname_np(pthread_self(), thread, sizeof thread);
        std::lock_guard lock(mutex);
        asked.push_back(std::move(call));
        threads.insert(thread);
    }
};

class RecordingBackend final : public EncoderBackend {
  public:
    explicit RecordingBackend(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    const std::string& name() const override { return name_; }
    void warmUp(const std::atomic<bool>&) override { script_->note("warm up"); }

    Submitted submit(const ScreenPicture& picture, std::int64_t sequence,
                     bool forceKeyframe) override {
        script_->note("submit " + std::to_string(sequence) + (forceKeyframe ? " key " : " ") +
                      std::to_string(picture.width()) + "×" + std::to_string(picture.height()));
        std::lock_guard lock(script_->mutex);
        if (script_->submissions.empty()) return {};
        auto answer = script_->submissions.front();
        script_->submissions.pop_front();
        return answer;
    }

    Received receive() override {
        std::lock_guard lock(script_->mutex);
        if (script_->packets.empty()) return {};
        Received answer;
        std::swap(answer, script_->packets.front());
        script_->packets.pop_front();
        return answer;
    }

  private:
    const std::shared_ptr<Script> script_;
    const std::string name_ = "recording";
};

// A packet for frame sequence whose payload is that number, with a config when given.
EncoderBackend::Received packet(std::int64_t sequence, bool withConfig = false) {
    return {.kind = Kind::packet,
            .sequence = sequence,
            .config = withConfig ? std::make_optional(EncoderBackend::Payload{9}) : std::nullopt,
            .frame = {static_cast<std::uint8_t>(sequence)}};
}

struct Delivered {
    bool withConfig;
    int payload;
    bool operator==(const Delivered&) const = default;
};

class Deliveries final : public EncodedSink {
  public:
    void encoded(const PictureSink&, std::optional<Payload> config, Payload frame) override {
        std::lock_guard lock(mutex_);
        delivered_.push_back({config.has_value(), frame.empty() ? -1 : frame[0]});
    }
    std::vector<Delivered> delivered() {
        std::lock_guard lock(mutex_);
        return delivered_;
    }

  private:
    std::mutex mutex_;
    std::vector<Delivered> delivered_;
};

class EncoderOverBackend : public ::testing::Test {
  protected:
    std::shared_ptr<Encoder> make(int width, int height) {
        return Encoder::create(
            width, height, queue, deliveries, {.openBackend = [this](int w, int h) {
                script->note("open " + std::to_string(w) + "×" + std::to_string(h));
                return std::make_unique<RecordingBackend>(script);
            }});
    }

    // Encodes the pictures, the first as a key frame, and waits until all have finished.
    void encodeAll(const std::shared_ptr<Encoder>& encoder,
                   const std::vector<std::shared_ptr<MemoryPicture>>& pictures) {
        queue->sync([&] {
            for (std::size_t i = 0; i < pictures.size(); ++i) encoder->encode(pictures[i], i == 0);
        });
        EXPECT_TRUE(test::eventually(
            [&] { return queue->sync([&] { return encoder->inFlight(); }) == 0; }));
    }

    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>("host");
    std::shared_ptr<Deliveries> deliveries = std::make_shared<Deliveries>();
    std::shared_ptr<Script> script = std::make_shared<Script>();
};

TEST_F(EncoderOverBackend, NumbersTheFramesItSubmitsAndDeliversThePacketsInOrder) {
    // The warm-up's late packet is passed over; the second frame's packet comes only
    // with the third's.
    script->packets = {packet(-1), packet(0, true), {}, packet(1), packet(2)};
    auto encoder = make(64, 48);
    EXPECT_EQ(encoder->encoderName(), "recording");
    auto picture = std::make_shared<MemoryPicture>(30, 20);
    ::testing::internal::CaptureStdout();
    encodeAll(encoder, {picture, picture, picture});
    std::string logged = ::testing::internal::GetCapturedStdout();

    EXPECT_THAT(deliveries->delivered(),
                ElementsAre(Delivered{true, 0}, Delivered{false, 1}, Delivered{false, 2}));
    std::lock_guard lock(script->mutex);
    EXPECT_THAT(script->asked, ElementsAre("open 64×48", "warm up", "submit 0 key 30×20",
                                           "submit 1 30×20", "submit 2 30×20"));
    EXPECT_THAT(script->threads, ElementsAre("encoder"));
    EXPECT_THAT(logged, Not(HasSubstr("Encoder dropped")));
}

// Each failure costs its frame alone: the frame finishes without output, the texts
// are the log's, and the next frame comes through.
TEST_F(EncoderOverBackend, AFailedFrameFinishesWithoutOutputAndTheNextComesThrough) {
    EncoderBackend::Received damaged = packet(0);
    damaged.damaged = true;
    damaged.flags = 2;
    EncoderBackend::Received empty = packet(0);
    empty.frame.clear();
    struct Case {
        const char* what;
        std::deque<EncoderBackend::Submitted> submissions;
        std::deque<EncoderBackend::Received> packets;
        int deliveredPayload;  // the second frame's, numbered as the backend saw it
        std::string logged;
    };
    const Case cases[] = {
        {"not copied", {{Submission::notCopied}}, {packet(0)}, 0, "Could not copy a frame\n"},
        {"refused", {{Submission::refused, -5}}, {packet(0)}, 0, "Encoder refused a frame: -5\n"},
        {"library failed",
         {},
         {{.kind = Kind::failed, .status = -22}, packet(1)},
         1,
         "Encoder dropped a frame (status -22, flags 0)\n"},
        {"damaged", {}, {damaged, packet(1)}, 1, "Encoder dropped a frame (status 0, flags 2)\n"},
        {"empty", {}, {empty, packet(1)}, 1, "Encoder dropped a frame (status 0, flags 0)\n"},
        {"passed over by the library",
         {},
         {{}, packet(1)},
         1,
         "Encoder dropped a frame (status 0, flags 0)\n"},
    };
    auto picture = std::make_shared<MemoryPicture>(64, 48);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script = std::make_shared<Script>();
        deliveries = std::make_shared<Deliveries>();
        script->submissions = c.submissions;
        script->packets = c.packets;
        auto encoder = make(64, 48);
        ::testing::internal::CaptureStdout();
        encodeAll(encoder, {picture, picture});
        std::string logged = ::testing::internal::GetCapturedStdout();
        EXPECT_THAT(deliveries->delivered(), ElementsAre(Delivered{false, c.deliveredPayload}));
        EXPECT_THAT(logged, HasSubstr(c.logged));
        queue->sync([&] { encoder.reset(); });
    }
}

}  // namespace
}  // namespace kestrow
