#include <gtest/gtest.h>

#include "app/FakeTool.h"
#include "app/XcodeTools.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

const std::string U = "5B1E4C1A-37A2-4F5E-9C11-0A3D2C9B8E71";
const std::string kState = "com.apple.coredevice.dtuhidd.active";

// The command lines the simulator kit answers, and the limits the callers rely on.
TEST(XcodeTools, EveryInvocation) {
    struct Case {
        ToolCall call;
        std::vector<std::string> arguments;
        std::optional<double> limit;
    };
    const std::vector<Case> cases = {
        {simctl::listAvailable(), {"list", "devices", "available", "-j"}, std::nullopt},
        {simctl::list(), {"list", "devices", "-j"}, 60},
        {simctl::boot(U), {"boot", U}, std::nullopt},
        {simctl::bootStatus(U), {"bootstatus", U}, std::nullopt},
        {simctl::shutdown(U), {"shutdown", U}, std::nullopt},
        {simctl::install(U, "/builds/My App.app"), {"install", U, "/builds/My App.app"}, 120},
        {simctl::launch(U, "com.example.app", true),
         {"launch", "--terminate-running-process", U, "com.example.app"},
         60},
        {simctl::launch(U, "com.example.app", false), {"launch", U, "com.example.app"}, 60},
        {simctl::launchctlList(U), {"spawn", U, "launchctl", "list"}, 20},
        {simctl::readTouchState(U), {"spawn", U, "notifyutil", "-g", kState}, std::nullopt},
        {simctl::clearTouchState(U),
         {"spawn", U, "notifyutil", "-s", kState, "0", "-p", kState},
         std::nullopt},
        {simctl::restartHomeScreen(U),
         {"spawn", U, "launchctl", "kickstart", "-k", "system/com.apple.backboardd"},
         std::nullopt},
        {simctl::spawnAgent(U, "/opt/kestrow/posture-agent"),
         {"spawn", U, "/opt/kestrow/posture-agent"},
         std::nullopt},
        {devicectl::displays(U, "/tmp/kestrow-x.json"),
         {"device", "info", "displays", "--device", U, "--json-output", "/tmp/kestrow-x.json"},
         std::nullopt},
        {devicectl::setOrientation(U, "landscapeLeft"),
         {"device", "orientation", "set", "--device", U, "landscapeLeft"},
         20},
    };
    for (const auto& c : cases) {
        std::string tool = c.arguments.front() == "device" ? "devicectl" : "simctl";
        EXPECT_EQ(c.call.tool, tool);
        EXPECT_EQ(c.call.arguments, c.arguments);
        if (c.limit) {
            EXPECT_EQ(c.call.limit, Seconds(*c.limit)) << c.arguments.front();
        } else {
            EXPECT_EQ(c.call.limit, std::nullopt) << c.arguments.front();
        }
    }
}

TEST(XcodeTools, RunAndCommandLineUseTheLauncher) {
    auto launcher = test::fakeXcrun("echo booted");
    auto call = simctl::boot(U);
    EXPECT_EQ(call.commandLine(),
              (std::vector<std::string>{launcher.string(), "simctl", "boot", U}));
    EXPECT_EQ(call.run(), (XcrunResult{"booted\n", std::nullopt}));
    EXPECT_EQ(test::xcrunCalls(), (std::vector<std::vector<std::string>>{{"simctl", "boot", U}}));
}

}  // namespace
}  // namespace kestrow
