#include <gtest/gtest.h>

#include <sys/ptrace.h>

#include "app/FakeTool.h"
#include "catalogue/DebuggerDetection.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

using test::kUdid;

TEST(DebuggerDetection, FindsTheAppsProcessId) {
    const std::string list =
        "PID\tStatus\tLabel\n"
        "-\t0\tcom.apple.backboardd\n"
        "\n"
        "412\t0\tUIKitApplication:com.example.app2[8c1f][rb-legacy]\n"
        "\t\t377\t0\tUIKitApplication:com.example.app[1a2b][rb-legacy]\n"
        "-\t0\tUIKitApplication:com.example.stopped[3c4d][rb-legacy]\n"
        "-\t0\tUIKitApplication:com.example.twice[5e6f]\n"
        "501\t0\tUIKitApplication:com.example.twice[7a8b]\n"
        "99999999999\t0\tUIKitApplication:com.example.huge[1]\n"
        "+42\t0\tUIKitApplication:com.example.signed[1]\n"
        "-7\t0\tUIKitApplication:com.example.negative[1]\n"
        "0\t0\tUIKitApplication:com.example.zero[1]\n";
    struct Case {
        std::string bundleID;
        std::optional<int> pid;
    };
    const std::vector<Case> cases = {
        {"com.example.app", 377},  // not the line of com.example.app2; empty columns dropped
        {"com.example.app2", 412},
        {"com.example.stopped", std::nullopt},
        {"com.example.twice", std::nullopt},  // only the first line is looked at
        {"com.example.huge", std::nullopt},   // beyond a 32-bit process id
        {"com.example.signed", 42},
        {"com.example.negative", std::nullopt},  // not a process id, nor is 0
        {"com.example.zero", std::nullopt},
        {"com.example", std::nullopt},
        {"com.apple.backboardd", std::nullopt},  // a service, not an app
    };
    for (const auto& c : cases) EXPECT_EQ(appProcessId(list, c.bundleID), c.pid) << c.bundleID;
}

// The answer comes from the kernel: true only while a tracer is really attached.
TEST(DebuggerDetection, TrueOnlyForAnAppUnderATracer) {
    test::Child app({.arguments = {"/bin/sleep", "30"}});
    test::fakeXcrun("printf '%s\\t0\\t%s\\n' " + std::to_string(app.pid()) +
                    " 'UIKitApplication:com.example.app[1a2b][rb-legacy]' -  "
                    "'UIKitApplication:com.example.idle[3c4d][rb-legacy]'");
    EXPECT_FALSE(isBeingDebugged("com.example.app", kUdid));

    ASSERT_EQ(::ptrace(PTRACE_SEIZE, app.pid(), nullptr, nullptr), 0)
        << "this machine does not allow tracing";
    EXPECT_TRUE(isBeingDebugged("com.example.app", kUdid));
    EXPECT_FALSE(isBeingDebugged("com.example.idle", kUdid));
    EXPECT_FALSE(isBeingDebugged("com.example.other", kUdid));
    EXPECT_EQ(test::xcrunCalls(), (std::vector<std::vector<std::string>>(
                                      4, {"simctl", "spawn", kUdid, "launchctl", "list"})));
}

TEST(DebuggerDetection, FailingToolOrMissingProcessIsFalse) {
    test::fakeXcrun("echo 'Invalid device state' >&2\nexit 149");
    EXPECT_FALSE(isBeingDebugged("com.example.app", kUdid));
    // A process id that names no process (it was reaped before the question).
    pid_t gone;
    {
        test::Child ended({.arguments = {"/bin/true"}});
        ASSERT_EQ(ended.wait(std::chrono::seconds(10)), 0);
        gone = ended.pid();
    }
    test::fakeXcrun("printf '%s\\t0\\tUIKitApplication:com.example.app[1]\\n' " +
                    std::to_string(gone));
    EXPECT_FALSE(isBeingDebugged("com.example.app", kUdid));
}

}  // namespace
}  // namespace kestrow
