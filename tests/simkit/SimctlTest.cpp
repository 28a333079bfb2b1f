#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "SimkitFixture.h"
#include "support/TestSupport.h"

namespace kestrow::test {
namespace {

using testing::HasSubstr;
namespace fs = std::filesystem;

TEST(Simctl, BootsAndShutsADeviceDownWithTheRuntimeProcess) {
    std::string udid = device("iPhone 16 Pro").folder.udid();
    auto folder = device("iPhone 16 Pro").folder;
    auto booted = xcrun({"simctl", "boot", udid});
    ASSERT_EQ(booted.status, 0) << booted.err;
    auto pid = folder.runtimePid();
    ASSERT_TRUE(pid);
    EXPECT_EQ(folder.state(), "Booted");
    EXPECT_TRUE(fs::exists(folder.socket()));
    EXPECT_THAT(xcrun({"simctl", "list", "devices"}).out,
                HasSubstr("iPhone 16 Pro (" + udid + ") (Booted)"));
    EXPECT_EQ(xcrun({"simctl", "bootstatus", udid}).status, 0);

    auto again = xcrun({"simctl", "boot", udid});
    EXPECT_EQ(again.status, 149);
    EXPECT_THAT(again.err, HasSubstr("Unable to boot device in current state: Booted"));

    auto stopped = xcrun({"simctl", "shutdown", udid});
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_TRUE(ended(*pid)) << "the runtime is still there";
    EXPECT_EQ(folder.state(), "Shutdown");
    EXPECT_FALSE(fs::exists(folder.socket()));

    auto twice = xcrun({"simctl", "shutdown", udid});
    EXPECT_EQ(twice.status, 149);
    EXPECT_THAT(twice.err, HasSubstr("Unable to shutdown device in current state: Shutdown"));
}

TEST(Simctl, AnswersMistakesWithAUsageOrAnErrorAndAStatus) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string text;
    };
    std::string udid = device("iPhone 16 Pro").folder.udid();
    const Case cases[] = {
        {{"simctl"}, 64, "usage: simctl"},
        {{"simctl", "frobnicate"}, 64, "Unrecognized subcommand: frobnicate"},
        {{"simctl", "boot"}, 64, "usage: simctl boot <device>"},
        {{"simctl", "list", "everything"}, 64, "usage: simctl list"},
        {{"simctl", "boot", "No Such Phone"}, 148, "Invalid device: No Such Phone"},
        {{"simctl", "spawn", udid, "launchctl", "list"},
         149,
         "Unable to lookup in current state: Shutdown"},
        {{"simctl", "launch", udid, "com.example.app"}, 149, "current state: Shutdown"},
        {{"simctl", "io", udid, "screenshot"}, 64, "usage: simctl io"},
        {{"devicectl", "device"}, 64, "usage: devicectl"},
        {{"devicectl", "device", "info", "displays"}, 1, "ERROR: No device given"},
        {{"devicectl", "device", "info", "displays", "--device", "nope"},
         1,
         "The specified device was not found"},
        {{"devicectl", "device", "orientation", "set", "--device", udid, "sideways"},
         64,
         "Unknown orientation sideways"},
        {{"devicectl", "device", "orientation", "set", "--device", udid, "portrait"},
         1,
         "The device is not booted"},
        {{"nosuchtool"}, 72, "unable to find utility \"nosuchtool\""},
        {{"../simctl"}, 72, "unable to find utility"},
    };
    for (const auto& c : cases) {
        auto result = xcrun(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments[0] << " " << result.err;
        EXPECT_THAT(result.err, HasSubstr(c.text)) << c.arguments[0];
    }
    auto bare = run({xcrunPath()});
    EXPECT_EQ(bare.status, 64);
    EXPECT_THAT(bare.err, HasSubstr("usage: xcrun <tool>"));
}

TEST(Xcrun, RunsTheToolOfTheDeveloperFolderInUse) {
    fs::path other = testRoot() / "Other.app" / "Contents" / "Developer";
    fs::create_directories(other / "usr" / "bin");
    std::ofstream(other / "usr" / "bin" / "simctl")
        << "#!/bin/sh\necho \"other $DEVELOPER_DIR $*\"\n";
    fs::permissions(other / "usr" / "bin" / "simctl", fs::perms::owner_all);

    auto chosen = xcrun({"simctl", "list", "-j"}, {"DEVELOPER_DIR=" + other.string()});
    EXPECT_EQ(chosen.out, "other " + other.string() + " list -j\n");

    fs::create_directories(testRoot() / "config" / "kestrow-simkit");
    fs::create_symlink(other, testRoot() / "config" / "kestrow-simkit" / "xcode_select_link");
    EXPECT_EQ(xcrun({"simctl", "x"}).out, "other " + other.string() + " x\n");
    EXPECT_EQ(xcrun({"--show-developer-dir"}).out, other.string() + "\n");

    auto missing =
        xcrun({"simctl", "list"}, {"DEVELOPER_DIR=" + (testRoot() / "nowhere").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("invalid DEVELOPER_DIR path"));
}

}  // namespace
}  // namespace kestrow::test
