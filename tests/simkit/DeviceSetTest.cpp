#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "SimkitFixture.h"
#include "simkit/devices/DeviceSet.h"

namespace kestrow::simkit {
namespace {

using testing::ElementsAre;

TEST(DeviceSet, AFreshKitHasTheDefaultDevices) {
    auto devices = DeviceSet::standard().list();
    std::vector<std::string> names;
    for (const auto& device : devices) {
        ASSERT_TRUE(device.record) << device.problem;
        EXPECT_TRUE(isCanonicalUdid(device.folder.udid()));
        EXPECT_TRUE(std::filesystem::is_directory(device.folder.bundles()));
        names.push_back(device.record->name);
    }
    EXPECT_THAT(names, ElementsAre("Apple Watch Series 10 (46mm)", "iPad Pro 13-inch (M4)",
                                   "iPhone 16 Pro", "iPhone Duo"));
    const auto& phone = *devices[2].record;
    EXPECT_EQ(phone.runtime, "com.apple.CoreSimulator.SimRuntime.iOS-18-2");
    EXPECT_EQ(phone.displays[0].width, 1179);
    EXPECT_NEAR(phone.displays[0].widthInches(), 2.563, 0.001);
    EXPECT_NEAR(devices[1].record->displays[0].widthInches(), 8.6, 1e-9);
    EXPECT_EQ(devices[3].record->deviceType, "com.apple.CoreSimulator.SimDeviceType.iPhone-Duo");
    EXPECT_EQ(devices[3].record->displays.size(), 2u);
    // Created once: a second look finds the same devices.
    EXPECT_EQ(DeviceSet::standard().list()[0].folder.udid(), devices[0].folder.udid());
}

TEST(DeviceSet, FindsADeviceByItsUdidInAnyCaseOrByName) {
    DeviceSet set = DeviceSet::standard();
    std::string udid = test::device("iPhone 16 Pro").folder.udid();
    std::string lower = udid;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    EXPECT_EQ(set.find(lower)->folder.udid(), udid);
    EXPECT_FALSE(set.find("iPhone 17"));
    EXPECT_FALSE(set.find("../Devices"));
}

TEST(DeviceSet, ADamagedDescriptionMakesOnlyThatDeviceUnavailable) {
    auto phone = test::device("iPhone 16 Pro");
    std::ofstream(phone.folder.description()) << "{\"udid\": 12";
    auto watch = test::device("Apple Watch Series 10 (46mm)");
    auto json = nlohmann::json::parse(std::ifstream(watch.folder.description()));
    json["displays"][0]["width"] = -3;
    std::ofstream(watch.folder.description()) << json.dump();

    auto devices = DeviceSet::standard().list();
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_FALSE(devices[2].record);
    EXPECT_FALSE(devices[3].record);
    EXPECT_THAT((std::vector{devices[2].problem, devices[3].problem}),
                testing::UnorderedElementsAre("The device description has an impossible \"width\".",
                                              "The device description is not JSON."));

    auto available = test::xcrun({"simctl", "list", "devices", "available", "-j"});
    ASSERT_EQ(available.status, 0) << available.err;
    auto listed = nlohmann::json::parse(available.out);
    EXPECT_EQ(listed["devices"].size(), 1u);
    EXPECT_EQ(listed["devices"]["com.apple.CoreSimulator.SimRuntime.iOS-18-2"].size(), 2u);

    auto all = test::xcrun({"simctl", "list", "devices", "-j"});
    ASSERT_EQ(all.status, 0) << all.err;
    auto unavailable =
        nlohmann::json::parse(all.out)["devices"]["com.apple.CoreSimulator.SimRuntime.unavailable"];
    ASSERT_EQ(unavailable.size(), 2u);
    EXPECT_EQ(unavailable[0]["isAvailable"], false);

    auto boot = test::xcrun({"simctl", "boot", phone.folder.udid()});
    EXPECT_EQ(boot.status, 147);
    EXPECT_THAT(boot.err,
                testing::HasSubstr("is unavailable. The device description is not JSON."));
}

}  // namespace
}  // namespace kestrow::simkit
