// File → Record (MOD+R) of a stream window against a streaming host on a stand-in phone:
// the badge over the picture, the file in the videos folder, read back by ffprobe.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

#include <cstdlib>
#include <stdexcept>

#include "HeadsetTestSupport.h"
#include "KeptPicture.h"
#include "PhoneStream.h"
#include "QtApp.h"
#include "ShownMenu.h"
#include "support/ProbedVideo.h"
#include "support/TestSupport.h"
#include "viewer/RecordingBadge.h"
#include "viewer/StreamView.h"
#include "viewer/StreamWindow.h"

namespace kestrow::viewer {
namespace {

using namespace std::chrono_literals;

// The badge's corner of what the view shows: how many pixels are the dot's red.
int redPixelsTopRight(const QImage& frame) {
    int red = 0;
    for (int y = 0; y < std::min(frame.height(), 60); ++y) {
        for (int x = std::max(0, frame.width() - 160); x < frame.width(); ++x) {
            const QColor colour = frame.pixelColor(x, y);
            if (colour.red() > 180 && colour.green() < 80 && colour.blue() < 80) ++red;
        }
    }
    return red;
}

QAction& recordItem(StreamWindow& window) {
    for (QAction* action : window.menus().file().actions())
        if (action->text() == "Record") return *action;
    throw std::runtime_error("the File menu has no Record");
}

TEST(RecordingBadge, SaysTheTimeRecordedOrThatItWaitsForAKeyFrame) {
    RecordingBadge badge;
    const auto now = RecordingBadge::Clock::now();
    EXPECT_FALSE(badge.shown());
    badge.waiting();
    EXPECT_TRUE(badge.shown());
    EXPECT_EQ(badge.text(now), "waiting for a key frame");
    badge.started(now);
    for (const auto& [after, text] : std::vector<std::pair<std::chrono::milliseconds, std::string>>{
             {0ms, "0:00"}, {7999ms, "0:07"}, {62s, "1:02"}, {3723s, "1:02:03"}})
        EXPECT_EQ(badge.text(now + after), text);
    badge.stopped();
    EXPECT_FALSE(badge.shown());
}

class StreamWindowRecording : public test::PhoneStreamTest {
  protected:
    static bool recordingBegan(const StreamWindow& window) {
        return test::waitFor(
            [&] {
                return !window.notes().empty() &&
                       window.notes().back().starts_with("Recording to ");
            },
            30s);
    }
};

// The screen is still: the stream's one key frame has long gone by when Record is
// chosen, so the recording begins with the key frame it asks the host for.
TEST_F(StreamWindowRecording, RecordsFromAKeyFrameWithTheBadgeShownAndTheFilePlays) {
    auto window = open();
    ASSERT_TRUE(window->view().current());
    ASSERT_TRUE(window->hello());
    QTest::qWait(300);  // the key frame of the window's own arrival is past
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    const auto pressed = std::chrono::steady_clock::now();
    QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
    ASSERT_TRUE(window->recording().running()) << "MOD+R starts it";
    EXPECT_TRUE(recordItem(*window).isChecked());
    const auto file = *window->recording().file();
    EXPECT_EQ(file.parent_path(), test::testRoot() / "home" / "Videos");
    EXPECT_TRUE(file.filename().string().starts_with("iPhone 16 Pro ")) << file;
    EXPECT_EQ(file.extension(), ".mkv");
    ASSERT_TRUE(recordingBegan(*window)) << "the key frame asked for";
    const auto started = std::chrono::steady_clock::now();  // the key frame came before
    EXPECT_EQ(window->notes().back(), "Recording to " + file.string());
    ASSERT_TRUE(window->recording().badge().shown());

    QTest::qWait(1500);
    QCoreApplication::processEvents();
    EXPECT_GT(redPixelsTopRight(window->view().grabFrame()), 20) << "the red dot";
    test::keepPicture(*window, "viewer-recording.png", test::Kept::readme);
    test::keepMenu(*window, window->menus().file(), "file-menu-recording.png");

    const auto stopping = std::chrono::steady_clock::now();
    recordItem(*window).trigger();
    EXPECT_TRUE(recordItem(*window).isChecked()) << "until the stream says it stopped";
    ASSERT_TRUE(test::waitFor(
        [&] { return window->notes().back().starts_with("Saved the recording "); }, 30s))
        << window->notes().back();
    const auto saved = std::chrono::steady_clock::now();
    EXPECT_FALSE(window->recording().running());
    EXPECT_FALSE(recordItem(*window).isChecked());
    EXPECT_FALSE(window->recording().badge().shown());
    EXPECT_EQ(redPixelsTopRight(window->view().grabFrame()), 0) << "the badge is gone";
    EXPECT_TRUE(window->notes().back().starts_with("Saved the recording " + file.string() + " ("))
        << window->notes().back();

    auto video = test::probeVideo(file);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->codec, "h264");
    EXPECT_EQ(std::pair(video->width, video->height),
              std::pair(int(window->hello()->width), int(window->hello()->height)));
    EXPECT_TRUE(video->startsWithKey);
    EXPECT_GE(video->frames, 1);
    // From the key frame's arrival (after MOD+R, before its note was seen) to the
    // stop (after it was asked for, before its note was seen); a millisecond's rounding.
    auto seconds = [](auto span) { return std::chrono::duration<double>(span).count(); };
    EXPECT_GE(video->duration, seconds(stopping - started) - 0.001) << video->report;
    EXPECT_LE(video->duration, seconds(saved - pressed) + 0.001) << video->report;
}

// Closing the window finishes the file: it plays, index and duration written.
TEST_F(StreamWindowRecording, ClosingTheWindowFinishesTheRecording) {
    auto window = open();
    ASSERT_TRUE(window->view().current());
    ::setenv("XDG_VIDEOS_DIR", (test::testRoot() / "films").c_str(), 1);
    window->toggleRecording();
    const auto file = *window->recording().file();
    ::unsetenv("XDG_VIDEOS_DIR");
    EXPECT_EQ(file.parent_path(), test::testRoot() / "films");
    ASSERT_TRUE(recordingBegan(*window));
    QTest::qWait(500);
    window.reset();

    auto video = test::probeVideo(file);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->codec, "h264");
    EXPECT_GT(video->duration, 0.4) << "the trailer holds its duration: " << video->report;
}

// The host goes away: the recording ends with the stream, and the window says where it is.
TEST_F(StreamWindowRecording, AStreamThatEndsFinishesItsRecording) {
    auto window = open();
    ASSERT_TRUE(window->view().current());
    window->toggleRecording();
    const auto file = *window->recording().file();
    ASSERT_TRUE(recordingBegan(*window));
    stream.child.closeInput();
    EXPECT_EQ(stream.child.wait(10s), 0);
    ASSERT_TRUE(test::waitFor([&] { return window->ending().has_value(); }, 30s));
    EXPECT_FALSE(window->recording().running());
    const auto notes = window->notes();
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const auto& note) {
        return note.starts_with("Saved the recording " + file.string() + " (");
    }));
    auto video = test::probeVideo(file);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->codec, "h264");
}

}  // namespace
}  // namespace kestrow::viewer
