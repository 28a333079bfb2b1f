#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "headset/InputSender.h"
#include "support/TestSupport.h"

namespace kestrow::headset {
namespace {

InputCommand commandOf(std::uint8_t mark,
                       std::chrono::milliseconds last = std::chrono::milliseconds(0)) {
    InputCommand command;
    command.steps.push_back({std::chrono::milliseconds(0), Kind::button, Bytes{mark}});
    if (last.count() > 0) command.steps.push_back({last, Kind::button, Bytes{mark}});
    return command;
}

// Commands piped faster than they play wait, up to the limit with the playing one;
// the ones beyond it are dropped, the waiting ones still play in order, and the
// drop is reported once.
TEST(InputSender, AtMostTheLimitWaitsAndTheNewestAreDropped) {
    SerialQueue queue("headset");
    std::vector<std::uint8_t> sent;  // touched on the queue only
    auto sender = std::make_shared<InputSender>(
        queue, [&](Kind, ByteView payload) { sent.push_back(payload[0]); });
    std::atomic<bool> idle = false;
    testing::internal::CaptureStderr();
    const std::vector<bool> played = queue.sync([&] {
        std::vector<bool> results;
        // The first one plays for a moment, so every other one has to wait.
        results.push_back(sender->play(commandOf(0, std::chrono::milliseconds(20))));
        for (std::size_t i = 1; i < InputSender::limit + 2; ++i)
            results.push_back(sender->play(commandOf(static_cast<std::uint8_t>(i))));
        sender->whenIdle([&] { idle = true; });
        return results;
    });
    ASSERT_TRUE(test::eventually([&] { return idle.load(); }));
    const std::string said = testing::internal::GetCapturedStderr();

    ASSERT_EQ(played.size(), InputSender::limit + 2);
    for (std::size_t i = 0; i < played.size(); ++i)
        EXPECT_EQ(played[i], i < InputSender::limit) << i;
    queue.sync([&] {
        ASSERT_EQ(sent.size(), InputSender::limit + 1);  // the first command sends twice
        EXPECT_EQ(sent[0], 0);
        EXPECT_EQ(sent[1], 0);
        for (std::size_t i = 2; i < sent.size(); ++i)
            EXPECT_EQ(sent[i], static_cast<std::uint8_t>(i - 1));
    });
    EXPECT_EQ(said, "Dropping input commands while 256 wait to be sent (reported once).\n");
}

}  // namespace
}  // namespace kestrow::headset
