#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/FakeTool.h"
#include "app/InputRepair.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

using namespace std::chrono_literals;

const std::string U = "5B1E4C1A-37A2-4F5E-9C11-0A3D2C9B8E71";
const std::string kState = "com.apple.coredevice.dtuhidd.active";
const std::vector<std::string> kRead = {"simctl", "spawn", U, "notifyutil", "-g", kState};
const std::vector<std::string> kClear = {"simctl", "spawn", U,    "notifyutil", "-s",
                                         kState,   "0",     "-p", kState};
const std::vector<std::string> kRestart = {
    "simctl", "spawn", U, "launchctl", "kickstart", "-k", "system/com.apple.backboardd"};

// The fake answers the read with `answer` and exits with `status` for every call.
void fakeState(const std::string& answer, int status = 0) {
    test::fakeXcrun("if [ \"$4\" = notifyutil ] && [ \"$5\" = -g ]; then printf '" + answer +
                    "'; fi\nexit " + std::to_string(status));
}

TEST(InputRepair, RepairsOnlyAStateEndingInSpaceOne) {
    struct Case {
        std::string answer;
        int status;
        bool repaired;
    };
    const std::vector<Case> cases = {
        {kState + " 1\\n", 0, true},  // the trim removes the line feed
        {"  " + kState + " 1 \\t\\n", 0, true},
        {kState + " 1\\n", 1, true},  // the error is not looked at
        {kState + " 0\\n", 0, false},
        {kState + " 10\\n", 0, false},
        {kState + "1\\n", 0, false},
        {"", 1, false},  // the read failed
    };
    for (const auto& c : cases) {
        std::filesystem::remove(test::testRoot() / "xcrun-calls");
        fakeState(c.answer, c.status);
        testing::internal::CaptureStdout();
        bool repaired = repairInput(U, {.settle = 0ms});
        std::string logged = testing::internal::GetCapturedStdout();

        EXPECT_EQ(repaired, c.repaired) << c.answer;
        if (c.repaired) {
            EXPECT_EQ(test::xcrunCalls(),
                      (std::vector<std::vector<std::string>>{kRead, kClear, kRestart}));
            EXPECT_THAT(logged, testing::EndsWith(
                                    " Device Hub's input daemon has touch disconnected. Restarting "
                                    "the simulator's home screen (open apps will close)...\n"));
        } else {
            EXPECT_EQ(test::xcrunCalls(), (std::vector<std::vector<std::string>>{kRead}));
            EXPECT_EQ(logged, "");
        }
    }
}

// The home screen is given its time before the caller attaches again, whatever
// the clearing and the restart answered.
TEST(InputRepair, WaitsForTheHomeScreenAfterFailedSteps) {
    fakeState(kState + " 1\\n", 5);
    auto started = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(repairInput(U, {.settle = 300ms}));
    testing::internal::GetCapturedStdout();
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
}

}  // namespace
}  // namespace kestrow
