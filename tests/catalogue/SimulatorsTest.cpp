#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/FakeTool.h"
#include "catalogue/Simulators.h"
#include "support/TestSupport.h"

namespace kestrow {

void PrintTo(const SimDevice& device, std::ostream* out) {
    *out << "{" << device.id << ", " << device.name << ", " << device.os << ", " << device.model
         << ", " << device.state << ", busy " << device.isBusy << ", problem "
         << device.problem.value_or("absent") << "}";
}

namespace {

using nlohmann::json;

const std::string kIOS = "com.apple.CoreSimulator.SimRuntime.iOS-";
const std::string kWatch = "com.apple.CoreSimulator.SimRuntime.watchOS-";
const std::string kType = "com.apple.CoreSimulator.SimDeviceType.";

json entry(const std::string& udid, const std::string& name, const std::string& state = "Shutdown",
           const std::string& type = kType + "iPhone-16-Pro") {
    return {{"udid", udid},
            {"name", name},
            {"state", state},
            {"deviceTypeIdentifier", type},
            {"isAvailable", true}};
}

SimDevice record(const std::string& id, const std::string& name, const std::string& os,
                 const std::string& model, const std::string& state) {
    SimDevice device;
    device.id = id;
    device.name = name;
    device.os = os;
    device.model = model;
    device.state = state;
    return device;
}

std::vector<std::string> ids(const std::optional<std::vector<SimDevice>>& devices) {
    std::vector<std::string> result;
    for (const auto& device : devices.value()) result.push_back(device.id);
    return result;
}

TEST(Simulators, ListsIOSAndWatchOSOnlyAsRecords) {
    json listing = {
        {"devices",
         {{kIOS + "18-2", {entry("A", "iPhone 16 Pro", "Booted")}},
          {kWatch + "11-2",
           {entry("B", "Apple Watch", "Shutdown", kType + "Apple-Watch-Series-10-46mm")}},
          {"com.apple.CoreSimulator.SimRuntime.xrOS-2-2", {entry("C", "Apple Vision Pro")}}}}};
    auto devices = simulatorsFromListing(listing.dump());
    ASSERT_TRUE(devices);
    for (const auto& device : *devices) {
        EXPECT_FALSE(device.isBusy);
        EXPECT_EQ(device.problem, std::nullopt);
    }
    EXPECT_EQ(
        *devices,
        (std::vector<SimDevice>{
            record("A", "iPhone 16 Pro", "iOS 18.2", "iPhone-16-Pro", "Booted"),
            record("B", "Apple Watch", "watchOS 11.2", "Apple-Watch-Series-10-46mm", "Shutdown"),
        }));
}

TEST(Simulators, RuntimeGivesPlatformAndVersion) {
    struct Case {
        std::string runtime;
        std::optional<std::string> os;
    };
    const std::vector<Case> cases = {
        {kIOS + "26-0", "iOS 26.0"},
        {kWatch + "11-2-beta", "watchOS 11.2"},
        {kWatch + "11-beta-2", "watchOS 11"},
        {kIOS + "-18--2-", "iOS 18.2"},  // empty pieces dropped
        {kIOS + "beta", "iOS "},  // no leading number: the devices stay, with a bare platform
        {"com.apple.CoreSimulator.SimRuntime.tvOS-18-2", std::nullopt},
        {"com.apple.CoreSimulator.SimRuntime.iOSish-18", std::nullopt},
        {"SimRuntime.watchOS-10-0.SimRuntime.iOS-17-0", "iOS 17.0"},  // iOS is looked for first
    };
    for (const auto& c : cases) {
        auto devices =
            simulatorsFromListing(json{{"devices", {{c.runtime, {entry("A", "Phone")}}}}}.dump());
        ASSERT_TRUE(devices) << c.runtime;
        if (c.os) {
            ASSERT_EQ(devices->size(), 1u) << c.runtime;
            EXPECT_EQ(devices->front().os, *c.os);
        } else {
            EXPECT_TRUE(devices->empty()) << c.runtime;
        }
    }
}

TEST(Simulators, ModelIsTheLastPieceOfTheDeviceType) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {kType + "iPad-Pro-13-inch-M4", "iPad-Pro-13-inch-M4"},
        {"iPhone-Duo", "iPhone-Duo"},
        {"com.example.Trailing.", "Trailing"},
        {"", ""},
    };
    for (const auto& [type, model] : cases) {
        auto devices = simulatorsFromListing(
            json{{"devices", {{kIOS + "18-2", {entry("A", "X", "Shutdown", type)}}}}}.dump());
        ASSERT_TRUE(devices);
        EXPECT_EQ(devices->at(0).model, model) << type;
    }
}

TEST(Simulators, FixedOrder) {
    struct Case {
        std::string what;
        json devices;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        {"booted first, then iOS before watchOS",
         {{kIOS + "18-2", {entry("iphone", "iPhone 16")}},
          {kWatch + "11-2", {entry("watch", "Apple Watch", "Booted")}},
          {kIOS + "17-5", {entry("ipad", "iPad Air", "Booted")}}},
         {"ipad", "watch", "iphone"}},
        {"newest runtime first, by number",
         {{kIOS + "18-2", {entry("older", "iPhone")}},
          {kIOS + "18-10", {entry("newer", "iPhone")}},
          {kIOS + "18-9", {entry("middle", "iPhone")}}},
         {"newer", "middle", "older"}},
        {"by name in code-point order, then by identifier",
         {{kIOS + "18-2",
           {entry("b", "iPhone"), entry("c", "apple"), entry("a", "iPhone"), entry("d", "Zed")}}},
         {"d", "c", "a", "b"}},
        {"only the exact word Booted counts",
         {{kIOS + "18-2",
           {entry("a", "A", "Booting"), entry("b", "B", "booted"), entry("c", "C", "Booted")}}},
         {"c", "a", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ids(simulatorsFromListing(json{{"devices", c.devices}}.dump())), c.order)
            << c.what;
    }
}

TEST(Simulators, EmptyListingIsEmptyNotAbsent) {
    for (const std::string listing :
         {R"({"devices":{}})", R"({"devices":{"a":[],"b":[]},"other":1})"}) {
        auto devices = simulatorsFromListing(listing);
        ASSERT_TRUE(devices) << listing;
        EXPECT_TRUE(devices->empty());
    }
}

// Anything that is not a whole listing gives no list at all, not a partial one.
TEST(Simulators, AnswerThatIsNotAListingIsAbsent) {
    json missingType = entry("B", "Phone");
    missingType.erase("deviceTypeIdentifier");
    json numberName = entry("B", "Phone");
    numberName["name"] = 7;
    const std::vector<std::string> answers = {
        "",
        "not json",
        "[]",
        "{}",
        R"({"devices":[]})",
        R"({"devices":null})",
        R"({"devices":{"rt":{}}})",
        R"({"devices":{"rt":[7]}})",
        R"({"devices":{})",  // truncated
        json{{"devices", {{kIOS + "18-2", {entry("A", "Phone"), missingType}}}}}.dump(),
        json{{"devices", {{"com.apple.CoreSimulator.SimRuntime.xrOS-2-2", {numberName}}}}}.dump(),
    };
    for (const auto& answer : answers)
        EXPECT_EQ(simulatorsFromListing(answer), std::nullopt) << answer;
}

TEST(Simulators, AsksTheToolEveryTime) {
    json listing = {{"devices", {{kIOS + "18-2", {entry("A", "iPhone", "Booted")}}}}};
    // The answer counts even when the tool also reports a failure.
    test::fakeXcrun("printf '%s' '" + listing.dump() + "'\nexit 1");
    EXPECT_EQ(ids(simulators()), std::vector<std::string>{"A"});
    EXPECT_EQ(ids(simulators()), std::vector<std::string>{"A"});
    EXPECT_EQ(test::xcrunCalls(), (std::vector<std::vector<std::string>>(
                                      2, {"simctl", "list", "devices", "available", "-j"})));

    test::fakeXcrun("echo 'simctl: no such device set' >&2\nexit 2");
    EXPECT_EQ(simulators(), std::nullopt);
}

}  // namespace
}  // namespace kestrow
