// The stream recorder on video of the project's own Encoder, its files read back
// by ffprobe.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

#include "HeadsetTestSupport.h"
#include "base/Error.h"
#include "client/StreamRecorder.h"
#include "support/ProbedVideo.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

using client::StreamRecorder;
using Clock = StreamRecorder::Clock;
using namespace std::chrono_literals;

constexpr int kWidth = 240;
constexpr int kHeight = 320;

// Feeds each frame (after its config, if it has one) at its arrival time and
// returns the arrival of the last one.
Clock::time_point feed(StreamRecorder& recorder, const std::vector<test::EncodedFrame>& frames,
                       Clock::time_point first, Clock::duration apart) {
    Clock::time_point arrival = first;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // A little jitter, as a network gives.
        arrival = first + apart * static_cast<long>(i) + std::chrono::milliseconds(i % 3);
        if (frames[i].config) recorder.config(*frames[i].config);
        recorder.frame(frames[i].frame, arrival);
    }
    return arrival;
}

double seconds(Clock::duration span) {
    return std::chrono::duration<double>(span).count();
}

class RecordingContainers : public ::testing::TestWithParam<const char*> {};

TEST_P(RecordingContainers, WritesTheStreamWithItsSizeAndArrivalTimes) {
    const auto frames = test::encodedStream(kWidth, kHeight, 30);
    const auto file = test::testRoot() / (std::string("clip.") + GetParam());
    StreamRecorder recorder(file);
    const auto first = Clock::now();
    const auto last = feed(recorder, frames, first, 33ms);
    const auto stop = last + 40ms;
    const auto summary = recorder.finish(stop);

    EXPECT_EQ(summary.files, std::vector<std::filesystem::path>{file});
    EXPECT_EQ(summary.frames, 30);
    EXPECT_EQ(summary.duration, stop - first);
    EXPECT_FALSE(summary.failure);
    auto video = test::probeVideo(file);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->codec, "h264");
    EXPECT_EQ(video->width, kWidth);
    EXPECT_EQ(video->height, kHeight);
    EXPECT_EQ(video->frames, 30) << video->report;
    EXPECT_TRUE(video->startsWithKey);
    // The last frame lasts until the stop: the file spans first arrival to stop.
    EXPECT_NEAR(video->duration, seconds(stop - first), 0.02 * seconds(stop - first))
        << video->report;
}

INSTANTIATE_TEST_SUITE_P(StreamRecorder, RecordingContainers, ::testing::Values("mkv", "mp4"));

// Recording started mid-stream: the delta frames before the first config cannot
// be decoded on their own and are left out; the file and its time begin at the key frame.
TEST(StreamRecorder, BeginsAtTheFirstKeyFrame) {
    const auto earlier = test::encodedStream(kWidth, kHeight, 6);
    const auto later = test::encodedStream(kWidth, kHeight, 10);
    const auto file = test::testRoot() / "late.mkv";
    StreamRecorder recorder(file);
    const auto start = Clock::now();
    for (std::size_t i = 1; i < earlier.size(); ++i)
        EXPECT_FALSE(recorder.frame(earlier[i].frame, start + 10ms * i).started);
    EXPECT_FALSE(recorder.since());
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is created before a key frame";

    const auto keyArrival = start + 100ms;
    const auto last = feed(recorder, later, keyArrival, 50ms);
    const auto summary = recorder.finish(last + 50ms);
    EXPECT_EQ(recorder.since(), keyArrival);
    EXPECT_EQ(summary.frames, 10);
    EXPECT_EQ(summary.duration, last + 50ms - keyArrival);
    auto video = test::probeVideo(file);
    ASSERT_TRUE(video);
    EXPECT_TRUE(video->startsWithKey) << video->report;
    EXPECT_EQ(video->frames, 10);
    EXPECT_NEAR(video->duration, 0.5, 0.01);
}

// A key frame of the same parameter sets goes on in the file; one of other sets
// (the picture rotated) ends it and goes on in the next file, of the new size.
TEST(StreamRecorder, NewParameterSetsGoOnInTheNextFile) {
    const auto& same = test::recordedStream();
    const auto rotated = test::encodedStream(kHeight, kWidth, 5);
    const auto file = test::testRoot() / "turn.mkv";
    StreamRecorder recorder(file);
    auto at = Clock::now();
    recorder.config(same.config);
    EXPECT_EQ(recorder.frame(same.firstKey, at).started, file);
    EXPECT_FALSE(recorder.frame(same.secondDelta, at += 40ms).started);
    recorder.config(same.secondConfig);
    at += 40ms;
    EXPECT_FALSE(recorder.frame(same.secondKey, at).started) << "the same sets: the same file";
    const auto next = test::testRoot() / "turn-2.mkv";
    recorder.config(*rotated[0].config);
    at += 40ms;
    EXPECT_EQ(recorder.frame(rotated[0].frame, at).started, next);
    for (std::size_t i = 1; i < rotated.size(); ++i) recorder.frame(rotated[i].frame, at += 40ms);
    const auto summary = recorder.finish(at + 40ms);

    EXPECT_EQ(summary.files, (std::vector<std::filesystem::path>{file, next}));
    EXPECT_EQ(summary.frames, 8);
    const auto first = test::probeVideo(file);
    const auto second = test::probeVideo(next);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(std::pair(first->width, first->height), std::pair(same.width, same.height));
    EXPECT_EQ(first->frames, 3);
    EXPECT_NEAR(first->duration, 0.12, 0.005) << "until the next file's first frame";
    EXPECT_EQ(std::pair(second->width, second->height), std::pair(kHeight, kWidth));
    EXPECT_EQ(second->frames, 5);
    EXPECT_TRUE(second->startsWithKey);
}

// A recording process killed in the middle: its Matroska file plays every frame
// written, all but the last, which waits for the next to know how long it lasts.
TEST(StreamRecorder, AKilledRecordingStillPlaysUpToItsLastFrame) {
    const auto frames = test::encodedStream(kWidth, kHeight, 20);
    const auto file = test::testRoot() / "killed.mkv";
    int written[2];
    ASSERT_EQ(::pipe(written), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StreamRecorder recorder(file);
        feed(recorder, frames, Clock::now(), 20ms);
        const char done = 1;
        if (::write(written[1], &done, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(written[1]);
    char done = 0;
    EXPECT_EQ(::read(written[0], &done, 1), 1);
    ::close(written[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    auto video = test::probeVideo(file);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->codec, "h264");
    EXPECT_EQ(std::pair(video->width, video->height), std::pair(kWidth, kHeight));
    EXPECT_EQ(video->frames, 19) << video->report;
}

TEST(StreamRecorder, TheNameChoosesTheContainer) {
    EXPECT_EQ(StreamRecorder::named("clip"), "clip.mkv");
    EXPECT_EQ(StreamRecorder(test::testRoot() / "clip").file(), test::testRoot() / "clip.mkv");
    EXPECT_NO_THROW(StreamRecorder("CLIP.MP4"));
    EXPECT_THROW(StreamRecorder("clip.avi"), Error);
}

// A file that cannot be created stops the recording with the reason, once.
TEST(StreamRecorder, AFileItCannotCreateIsReportedOnce) {
    const auto& stream = test::recordedStream();
    StreamRecorder recorder(test::testRoot() / "missing" / "clip.mkv");
    const auto at = Clock::now();
    recorder.config(stream.config);
    const auto news = recorder.frame(stream.firstKey, at);
    ASSERT_TRUE(news.failure);
    EXPECT_THAT(*news.failure, ::testing::HasSubstr("Could not create the recording "));
    EXPECT_THAT(*news.failure, ::testing::HasSubstr("missing/clip.mkv: No such file or directory"));
    EXPECT_FALSE(recorder.frame(stream.secondDelta, at + 10ms).failure);
    const auto summary = recorder.finish(at + 20ms);
    EXPECT_EQ(summary.failure, news.failure);
}

}  // namespace
}  // namespace kestrow
