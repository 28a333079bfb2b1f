#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ControlRecordWriter.h"
#include "SimkitFixture.h"
#include "simkit/services/DeviceServices.h"
#include "streaming/Display.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

const std::string kUdid = "5C1A2F0E-7E0B-4C5A-9A8E-3F1D2B4C6E80";

// A Developer folder whose devicectl writes the given answer (or fails), so the
// listing's handling of every answer can be seen.
class DisplayListing : public testing::Test {
protected:
    void answer(const std::string& json, int status = 0) {
        fs::path developer = test::testRoot() / "Fake.app" / "Contents" / "Developer";
        fs::create_directories(developer / "usr" / "bin");
        std::ofstream(test::testRoot() / "answer.json") << json;
        std::ofstream(developer / "usr" / "bin" / "devicectl")
            << "#!/bin/sh\n"
               "echo \"$@\" > \"" << (test::testRoot() / "arguments").string() << "\"\n"
               "while [ $# -gt 0 ]; do\n"
               "  if [ \"$1\" = --json-output ]; then cp \"" << (test::testRoot() / "answer.json").string() << "\" \"$2\"; fi\n"
               "  shift\n"
               "done\n"
            << (status ? "echo 'ERROR: the device is gone' >&2\nexit " + std::to_string(status) + "\n" : "");
        fs::permissions(developer / "usr" / "bin" / "devicectl", fs::perms::owner_all);
        ::setenv("DEVELOPER_DIR", developer.c_str(), 1);
    }
    ~DisplayListing() override { ::unsetenv("DEVELOPER_DIR"); }

    std::vector<Display> list(std::string& logged) {
        testing::internal::CaptureStdout();
        auto displays = Display::all(kUdid);
        logged = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(fs::exists(file())) << "the listing's file is left behind";
        return displays;
    }

    fs::path file() const { return test::testRoot() / "tmp" / ("kestrow-" + kUdid + "-" + std::to_string(::getpid()) + ".json"); }
};

TEST_F(DisplayListing, KeepsTheIntegratedDisplaysInTheToolsOrder) {
    answer(R"({"info": {"outcome": "success"}, "result": {"displays": [
        {"displayId": 1, "nativeSize": [1080, 2400], "physicalSize": [2.57, 5.71], "active": false, "type": {"integrated": {}}},
        {"displayId": 2, "nativeSize": [2160, 1920], "physicalSize": [5.68, 5.05], "active": true, "type": {"integrated": {"x": 1}}},
        {"displayId": 3, "nativeSize": [1920, 1080], "physicalSize": [20, 11], "type": {"external": {}}},
        {"displayId": 4, "nativeSize": [1, 2, 3], "physicalSize": [1, 2], "type": {"integrated": {}}},
        {"displayId": 5, "nativeSize": [100, 200], "physicalSize": [1, 2], "active": null, "type": {"integrated": null}}
    ]}})");
    std::string logged;
    auto displays = list(logged);
    ASSERT_EQ(displays.size(), 3u);
    EXPECT_EQ(displays[0].displayId, 1u);
    EXPECT_EQ(displays[0].active, false);
    EXPECT_EQ(displays[1].displayId, 2u);
    EXPECT_EQ(displays[1].active, true);
    EXPECT_EQ(displays[1].nativeSize, (std::vector<double>{2160, 1920}));
    EXPECT_EQ(displays[2].displayId, 5u);
    EXPECT_FALSE(displays[2].active);
    EXPECT_EQ(logged, "");
    EXPECT_EQ(test::readFile(test::testRoot() / "arguments"),
              "device info displays --device " + kUdid + " --json-output " + file().string() + "\n");
}

TEST_F(DisplayListing, LogsWhatWentWrongAndListsNothing) {
    struct Case {
        std::string answer;
        int status;
        std::string log;
    };
    const Case cases[] = {
        {R"({"info": {}})", 0, "devicectl: unexpected output, "},
        {"not json", 0, "devicectl: unexpected output, "},
        {R"({"result": {"displays": [{"displayId": 1, "nativeSize": [1, 2], "type": {}}]}})", 0, "devicectl: unexpected output, "},
        {R"({"result": {"displays": []}})", 1, "devicectl: ERROR: the device is gone\n"},
    };
    for (const auto& c : cases) {
        answer(c.answer, c.status);
        std::string logged;
        EXPECT_TRUE(list(logged).empty()) << c.answer;
        EXPECT_THAT(logged, HasSubstr(c.log)) << c.answer;
    }
}

TEST_F(DisplayListing, DoesNotWriteThroughALinkPlantedUnderItsName) {
    answer(R"({"result": {"displays": []}})");
    fs::path victim = test::testRoot() / "victim";
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, file());
    std::string logged;
    list(logged);
    EXPECT_EQ(test::readFile(victim), "precious");
}

TEST(Display, AStandByDisplayAssumes460PixelsPerInch) {
    Display display({1179, 2556});
    EXPECT_EQ(display.displayId, 1u);
    EXPECT_NEAR(display.physicalSize[0], 2.563, 0.001);
    EXPECT_NEAR(display.physicalSize[1], 5.557, 0.001);
    EXPECT_FALSE(display.active);
    EXPECT_EQ(display.type, std::set<std::string>{"integrated"});
}

TEST(Display, TheFoldablesActiveDisplayFollowsItsHinge) {
    test::BootedDevice duo("iPhone Duo");
    auto folded = Display::all(duo.udid());
    ASSERT_EQ(folded.size(), 2u);
    EXPECT_EQ(folded[0].active, true);
    EXPECT_EQ(folded[1].active, false);
    simkit::DeviceServices services(duo.folder().socket());
    auto vendor = services.registerService(0xFF61, 0x5B, false);
    services.dispatchVendorEvent(vendor, 0xFF61, 0x5B, 0, test::controlRecord("hinge-slider-control", 150.0));
    EXPECT_TRUE(test::eventually([&] {
        auto open = Display::all(duo.udid());
        return open.size() == 2 && open[1].active == true && open[0].active == false;
    }));
}

}  // namespace
}  // namespace kestrow
