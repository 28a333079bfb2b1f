// xcrun simkit build-and-run, the kit's stand-in for an IDE's build and run, as
// developers and the hub's tests use it; the product's own readers check its work.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

#include "SimkitFixture.h"
#include "catalogue/InstalledApp.h"
#include "platform/ProcessTrace.h"
#include "simkit/tools/RuntimeClient.h"
#include "support/Patterns.h"
#include "support/TestSupport.h"

namespace kestrow::test {
namespace {

using testing::HasSubstr;
namespace fs = std::filesystem;

const std::string notes = "com.example.Notes";

ToolResult buildAndRun(const std::string& device, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"simkit",      "build-and-run", "--device", device,
                                          "--bundle-id", notes,           "--name",   "Notes"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return xcrun(arguments);
}

// The app's process id as launchctl list gives it, or nothing when it does not run.
std::optional<pid_t> appPid(const std::string& udid) {
    std::istringstream lines(xcrun({"simctl", "spawn", udid, "launchctl", "list"}).out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("UIKitApplication:" + notes + "[") == std::string::npos) continue;
        if (line.starts_with("-")) return std::nullopt;
        return static_cast<pid_t>(std::stol(line));
    }
    return std::nullopt;
}

std::optional<std::string> foreground(const BootedDevice& device) {
    auto status = nlohmann::json::parse(simkit::RuntimeClient(device.folder()).run({"status"}).out);
    if (status["foreground"].is_null()) return std::nullopt;
    return status["foreground"].get<std::string>();
}

std::vector<InstalledApp> notesIn(const std::string& udid) {
    std::vector<InstalledApp> found;
    for (auto& app : installedApps(udid)) {
        if (app.bundleID == notes) found.push_back(app);
    }
    return found;
}

pid_t tracerOf(const std::string& output) {
    auto match = test::findFirst(output, "tracer (\\d+) holds");
    if (!match) return 0;
    return static_cast<pid_t>(std::stol((*match)[1]));
}

TEST(BuildAndRun, InstallsTheBuildAsANewContainerAndLaunchesItInFront) {
    BootedDevice pad("iPad Pro 13-inch (M4)");
    auto built = xcrun({"simkit", "build-and-run", "--device", pad.udid(), "--bundle-id", notes,
                        "--name", "Notes & <Co>", "--family", "ipad", "--minimum-os", "18.4"});
    ASSERT_EQ(built.status, 0) << built.err;
    auto first = notesIn(pad.udid());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].name, "Notes & <Co>");
    EXPECT_EQ(first[0].families, std::vector<int>{2});
    EXPECT_EQ(first[0].minimumOS, "18.4");
    EXPECT_EQ(first[0].url.filename(), "Notes.app");
    const auto pid = appPid(pad.udid());
    ASSERT_TRUE(pid);
    EXPECT_THAT(built.out, HasSubstr("Launched " + notes + ": " + std::to_string(*pid) + "\n"));
    EXPECT_EQ(foreground(pad), notes);

    // Built again: a new install (its container is newer) and a new process.
    ASSERT_EQ(xcrun({"simctl", "launch", pad.udid(), "com.kestrow.simkit.scroll"}).status, 0);
    ASSERT_EQ(buildAndRun(pad.udid()).status, 0);
    auto second = notesIn(pad.udid());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0].url, first[0].url);
    EXPECT_GT(second[0].date, first[0].date);
    EXPECT_EQ(second[0].families, (std::vector<int>{1, 2}));
    EXPECT_EQ(second[0].minimumOS, "0");
    EXPECT_TRUE(ended(*pid));
    EXPECT_NE(appPid(pad.udid()), pid);
    EXPECT_EQ(foreground(pad), notes);
}

TEST(BuildAndRun, WaitingForTheDebuggerHoldsTheAppTracedUntilTheTracerEnds) {
    BootedDevice phone("iPhone 16 Pro");
    auto built = buildAndRun(phone.udid(), {"--wait-for-debugger"});
    ASSERT_EQ(built.status, 0) << built.err;
    const pid_t tracer = tracerOf(built.out);
    const auto pid = appPid(phone.udid());
    ASSERT_TRUE(tracer > 0 && pid) << built.out;
    EXPECT_TRUE(isTraced(*pid));
    // Launched again without ending it: brought forward, the same traced process.
    ASSERT_EQ(xcrun({"simctl", "launch", phone.udid(), notes}).status, 0);
    EXPECT_EQ(appPid(phone.udid()), pid);
    EXPECT_TRUE(isTraced(*pid));
    ::kill(tracer, SIGTERM);
    EXPECT_TRUE(eventually([&] { return ended(tracer); }, std::chrono::seconds(30)));
    EXPECT_FALSE(isTraced(*pid));
    EXPECT_FALSE(ended(*pid)) << "the app runs on once the tracer lets go";

    // A restart ends the traced process, and its tracer with it.
    auto again = buildAndRun(phone.udid(), {"--wait-for-debugger"});
    ASSERT_EQ(again.status, 0) << again.err;
    const pid_t secondTracer = tracerOf(again.out);
    const auto held = appPid(phone.udid());
    ASSERT_TRUE(secondTracer > 0 && held) << again.out;
    ASSERT_EQ(
        xcrun({"simctl", "launch", "--terminate-running-process", phone.udid(), notes}).status, 0);
    EXPECT_TRUE(ended(*held));
    EXPECT_TRUE(eventually([&] { return ended(secondTracer); }, std::chrono::seconds(30)));
    EXPECT_FALSE(isTraced(*appPid(phone.udid())));
}

TEST(BuildAndRun, RefusesWhatItCannotBuildOrRunWithoutWritingAnything) {
    const std::string phone = device("iPhone 16 Pro").folder.udid();
    struct Case {
        std::vector<std::string> arguments;  // after --device <phone> unless they name a device
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--bundle-id", "../../Devices", "--name", "Notes"},
         64,
         "The bundle ID \"../../Devices\" is not valid"},
        {{"--bundle-id", "com/example", "--name", "Notes"},
         64,
         "The bundle ID \"com/example\" is not valid"},
        {{"--bundle-id", "com..example", "--name", "Notes"},
         64,
         "The bundle ID \"com..example\" is not valid"},
        {{"--bundle-id", "..", "--name", "Notes"}, 64, "The bundle ID \"..\" is not valid"},
        {{"--name", "Notes"}, 64, "--bundle-id is needed"},
        {{"--bundle-id", notes}, 64, "--name is needed"},
        {{"--bundle-id", notes, "--name", "Line\nbreak"},
         64,
         "The name must not contain control characters."},
        {{"--bundle-id", notes, "--name", "Notes", "--family", "mac"},
         64,
         "--family takes iphone, ipad or watch, not \"mac\"."},
        {{"--bundle-id", notes, "--name", "Notes", "--minimum-os", "18.x"},
         64,
         "--minimum-os takes a version such as 17.0"},
        {{"--bundle-id", notes, "--name", "Notes", "--name", "Other"},
         64,
         "--name is given twice."},
        {{"--bundle-id", notes, "--name", "Notes", "--debug"}, 64, "--debug is no option."},
        {{"--bundle-id", notes, "--name"}, 64, "--name needs a value."},
        {{"--bundle-id", notes, "--name", "Notes"},
         149,
         "Unable to run " + notes + " in current state: Shutdown"},
        {{"--device", "Nokia", "--bundle-id", notes, "--name", "Notes"},
         148,
         "Invalid device: Nokia"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"simkit", "build-and-run"};
        if (std::find(c.arguments.begin(), c.arguments.end(), "--device") == c.arguments.end()) {
            arguments.insert(arguments.end(), {"--device", phone});
        }
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        auto run = xcrun(arguments);
        EXPECT_EQ(run.status, c.status) << c.message << "\n" << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.message));
    }
    EXPECT_FALSE(
        fs::exists(simkit::DeviceSet::standard().devicesFolder().parent_path() / "DerivedData"));
}

}  // namespace
}  // namespace kestrow::test
