#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "app/FakeTool.h"
#include "streaming/Display.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A device control tool that writes `answer` into the file named by its last
// argument, as the real one does with --json-output.
void fakeDevicectl(const std::string& answer) {
    fs::path file = test::testRoot() / "answer.json";
    std::ofstream(file) << answer;
    test::fakeXcrun("for last; do :; done\ncp '" + file.string() + "' \"$last\"\n");
}

std::vector<fs::path> leftovers() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(test::testRoot() / "tmp"))
        files.push_back(entry.path());
    return files;
}

struct Listed {
    std::vector<Display> displays;
    std::string logged;
};

Listed listDisplays(const std::string& udid) {
    testing::internal::CaptureStdout();
    auto displays = Display::all(udid);
    return {std::move(displays), testing::internal::GetCapturedStdout()};
}

TEST(Display, ListsTheIntegratedScreensInOrder) {
    fakeDevicectl(R"({"result": {"displays": [
        {"displayId": 1, "nativeSize": [1179, 2556], "physicalSize": [2.56, 5.56], "active": false,
         "type": {"integrated": {}}, "name": "outer"},
        {"displayId": 2, "nativeSize": [2076, 2152], "physicalSize": [4.5, 4.7], "active": true,
         "type": {"integrated": {"kind": 1}, "foldable": true}},
        {"displayId": 3, "nativeSize": [100, 100], "physicalSize": [1, 1], "type": {"external": {}}},
        {"displayId": 4, "nativeSize": [100, 100, 1], "physicalSize": [1, 1], "type": {"integrated": {}}},
        {"displayId": 5, "nativeSize": [100, 100], "physicalSize": [1], "type": {"integrated": {}}},
        {"displayId": 6, "nativeSize": [640, 480], "physicalSize": [1.4, 1.0], "type": {"integrated": {}}}
    ]}, "info": {}})");
    Listed listed = listDisplays("A1B2C3D4-E5F6-4789-ABCD-EF0123456789");

    ASSERT_EQ(listed.displays.size(), 3u);
    EXPECT_EQ(listed.displays[0].displayId, 1u);
    EXPECT_EQ(listed.displays[0].active, false);
    EXPECT_EQ(listed.displays[1].displayId, 2u);
    EXPECT_EQ(listed.displays[1].active, true);
    EXPECT_EQ(listed.displays[1].nativeSize, (std::vector<double>{2076, 2152}));
    EXPECT_EQ(listed.displays[2].displayId, 6u);
    EXPECT_EQ(listed.displays[2].active, std::nullopt);
    EXPECT_EQ(listed.logged, "");

    std::string answerFile =
        test::testRoot() / "tmp" /
        ("kestrow-A1B2C3D4-E5F6-4789-ABCD-EF0123456789-" + std::to_string(::getpid()) + ".json");
    EXPECT_EQ(test::xcrunCalls(),
              (std::vector<std::vector<std::string>>{
                  {"devicectl", "device", "info", "displays", "--device",
                   "A1B2C3D4-E5F6-4789-ABCD-EF0123456789", "--json-output", answerFile}}));
    EXPECT_TRUE(leftovers().empty()) << "the answer file is deleted";
}

TEST(Display, UnexpectedAnswersGiveNothingAndSaySo) {
    const char* answers[] = {
        R"({"displays": []})",
        R"({"result": {"displays": [{"displayId": -1, "nativeSize": [1, 1], "physicalSize": [1, 1], "type": {}}]}})",
        R"({"result": {"displays": [{"displayId": 1, "nativeSize": [1, 1], "physicalSize": [1, 1]}]}})",
        R"({"result": {"displays": [{"displayId": 1, "nativeSize": [1, 1], "physicalSize": [1, 1], "type": [], "active": true}]}})",
        "[1, 2]",
        "not json",
    };
    for (const char* answer : answers) {
        fakeDevicectl(answer);
        Listed listed = listDisplays("UDID");
        EXPECT_TRUE(listed.displays.empty()) << answer;
        EXPECT_THAT(listed.logged, HasSubstr(" devicectl: unexpected output, ")) << answer;
        EXPECT_TRUE(leftovers().empty()) << answer;
    }
}

TEST(Display, AToolErrorIsLoggedAndGivesNothing) {
    test::fakeXcrun("echo 'no such device' >&2\nexit 1\n");
    Listed listed = listDisplays("UDID");
    EXPECT_TRUE(listed.displays.empty());
    EXPECT_THAT(listed.logged, HasSubstr(" devicectl: no such device\n"));
    EXPECT_TRUE(leftovers().empty());
}

TEST(Display, NeverWritesThroughALinkPlantedUnderTheAnswersName) {
    fakeDevicectl(R"({"result": {"displays": []}})");
    fs::path victim = test::testRoot() / "victim";
    std::ofstream(victim) << "keep";
    fs::path planted =
        test::testRoot() / "tmp" / ("kestrow-UDID-" + std::to_string(::getpid()) + ".json");
    fs::create_symlink(victim, planted);
    Listed listed = listDisplays("UDID");
    EXPECT_TRUE(listed.displays.empty());
    EXPECT_THAT(listed.logged, HasSubstr(" devicectl: could not create "));
    EXPECT_EQ(test::readFile(victim), "keep");
    EXPECT_TRUE(test::xcrunCalls().empty()) << "the tool is not run";
}

TEST(Display, StandByDescriptionAssumes460PixelsPerInch) {
    Display display = Display::ofSize(1179, 2556);
    EXPECT_EQ(display.displayId, 1u);
    EXPECT_EQ(display.nativeSize, (std::vector<double>{1179, 2556}));
    EXPECT_NEAR(display.physicalSize[0], 2.563, 0.001);
    EXPECT_NEAR(display.physicalSize[1], 5.557, 0.001);
    EXPECT_EQ(display.active, std::nullopt);
    EXPECT_EQ(display.type, std::set<std::string>{"integrated"});
}

}  // namespace
}  // namespace kestrow
