#include <gtest/gtest.h>

#include <fstream>

#include "support/TestSupport.h"
#include "viewer/MonitorCalibration.h"

namespace kestrow::viewer {
namespace {

TEST(MonitorCalibration, KeepsAPlausibleDensityPerMonitorInTheViewersSettings) {
    auto calibration = MonitorCalibration::standard();
    EXPECT_FALSE(calibration.perInch("Acme Panel 1 on DP-1"));
    EXPECT_TRUE(calibration.set("Acme Panel 1 on DP-1", 109.5));
    EXPECT_TRUE(calibration.set("Other on HDMI-1", 92));
    EXPECT_FALSE(calibration.set("Acme Panel 1 on DP-1", 5)) << "no monitor has that density";
    EXPECT_FALSE(calibration.set("Acme Panel 1 on DP-1", std::nan("")));

    const auto again = MonitorCalibration::standard();  // read from the file
    EXPECT_EQ(again.perInch("Acme Panel 1 on DP-1"), 109.5);
    EXPECT_EQ(again.perInch("Other on HDMI-1"), 92);
    EXPECT_TRUE(
        std::filesystem::exists(test::testRoot() / "config" / "kestrow-viewer" / "settings.json"));
}

TEST(MonitorCalibration, AFileOthersWroteGivesOnlyPlausibleNumbers) {
    const auto file = test::testRoot() / "config" / "kestrow-viewer" / "settings.json";
    std::filesystem::create_directories(file.parent_path());
    for (const char* text : {"not json", "[]", R"({"monitors": 3})"}) {
        std::ofstream(file) << text;
        auto calibration = MonitorCalibration::standard();
        EXPECT_FALSE(calibration.perInch("A")) << text;
        EXPECT_TRUE(calibration.set("A", 100)) << "written over: " << text;
    }
    std::ofstream(file)
        << R"({"monitors": {"huge": 1e9, "text": "100", "fine": 100}, "other": true})";
    const auto calibration = MonitorCalibration::standard();
    EXPECT_FALSE(calibration.perInch("huge"));
    EXPECT_FALSE(calibration.perInch("text"));
    EXPECT_EQ(calibration.perInch("fine"), 100);
}

}  // namespace
}  // namespace kestrow::viewer
