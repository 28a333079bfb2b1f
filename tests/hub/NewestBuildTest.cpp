#include <gtest/gtest.h>

#include <map>

#include "hub/CopiedRecord.h"
#include "hub/NewestBuild.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

using namespace std::chrono_literals;

const Date t0 = std::chrono::sys_days(std::chrono::year(2026) / 12 / 14);

SimDevice simulator(std::string id, std::string os = "iOS 18.2", std::string state = "Booted") {
    SimDevice device;
    device.id = std::move(id);
    device.name = "Sim";
    device.os = std::move(os);
    device.model = "iPhone-16-Pro";
    device.state = std::move(state);
    return device;
}

InstalledApp app(std::string bundleID, Date date) {
    InstalledApp app;
    app.bundleID = bundleID;
    app.name = bundleID + " app";
    app.date = date;
    app.minimumOS = "0";
    app.families = {1};
    return app;
}

TEST(NewestBuild, TheLatestChangeOfAnUncopiedAppIsOffered) {
    const std::map<std::string, std::vector<InstalledApp>> installed = {
        {"A", {app("com.one", t0), app("com.two", t0 + 5s)}},
        {"B", {app("com.two", t0 + 9s)}},
        {"C", {app("com.two", t0 + 9s)}},
        {"W", {app("com.watch", t0 + 60s)}},
        {"S", {app("com.off", t0 + 60s)}},
    };
    auto apps = [&](std::string_view udid) {
        auto found = installed.find(std::string(udid));
        return found == installed.end() ? std::vector<InstalledApp>{} : found->second;
    };
    const std::vector<SimDevice> devices = {simulator("A"), simulator("B"), simulator("C"),
                                            simulator("W", "watchOS 11.2"),
                                            simulator("S", "iOS 18.2", "Shutdown")};
    struct Case {
        const char* what;
        CopiedRecord copied;
        std::optional<Build> expected;
    };
    const std::vector<Case> cases = {
        {"the latest; of equal dates the first in order", {}, Build{"com.two", "com.two app", "B"}},
        {"a copy in flight is never offered",
         {{"Bcom.two", distantFuture()}},
         Build{"com.two", "com.two app", "C"}},
        {"a finished copy is not offered",
         {{"Bcom.two", t0 + 10s}, {"Ccom.two", t0 + 10s}},
         Build{"com.two", "com.two app", "A"}},
        {"a build newer than the copy is offered again",
         {{"Bcom.two", t0 + 8s}},
         Build{"com.two", "com.two app", "B"}},
        {"nothing left",
         {{"Acom.one", t0}, {"Acom.two", t0 + 5s}, {"Bcom.two", t0 + 9s}, {"Ccom.two", t0 + 9s}},
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(newestBuild(devices, c.copied, apps), c.expected) << c.what;
}

TEST(CopiedRecord, SurvivesTheDefaultsAndReadsAnythingElseAsEmpty) {
    Defaults defaults(test::testRoot() / "defaults.json");
    EXPECT_TRUE(readCopied(defaults).empty());
    const CopiedRecord copied = {{"Acom.one", distantFuture()}, {"Bcom.two", t0 + 1500ms}};
    for (const auto& [name, date] : copied) ASSERT_TRUE(recordCopy(defaults, name, date));
    EXPECT_EQ(readCopied(defaults), copied);
    EXPECT_EQ(dateText(t0 + 1500ms), "2026-12-14T00:00:01.500Z");
    EXPECT_EQ(dateText(distantFuture()), "2200-01-01T00:00:00.000Z");

    for (const char* stored :
         {R"([])", R"({"A": 3})", R"({"A": "2026-12-14T00:00:01.500Z", "B": "yesterday"})",
          R"({"A": "2026-13-14T00:00:01.500Z"})", R"({"A": "2026-12-14T00:00:01.500Z "})",
          R"({"A": "2263-01-01T00:00:00.000Z"})", R"({"A": "1600-01-01T00:00:00.000Z"})"}) {
        defaults.set("copied", nlohmann::json::parse(stored));
        EXPECT_TRUE(readCopied(defaults).empty()) << stored;
    }
}

// Settled once: a later start does not move a settled copy's date on.
TEST(CopiedRecord, CopiesLeftInFlightAreDoneFromWhenTheyAreSettled) {
    Defaults defaults(test::testRoot() / "defaults.json");
    ASSERT_TRUE(recordCopy(defaults, "Acom.one", distantFuture()));
    ASSERT_TRUE(recordCopy(defaults, "Bcom.two", t0 + 1500ms));
    ASSERT_TRUE(settleCopies(defaults, t0 + 1h));
    const CopiedRecord settled = {{"Acom.one", t0 + 1h}, {"Bcom.two", t0 + 1500ms}};
    EXPECT_EQ(readCopied(defaults), settled);
    ASSERT_TRUE(settleCopies(defaults, t0 + 2h));
    EXPECT_EQ(readCopied(defaults), settled);
}

}  // namespace
}  // namespace kestrow
