#include <gtest/gtest.h>

#include "viewer/DeviceListModel.h"

namespace kestrow::viewer {
namespace {

SimDevice device(std::string id, std::string os, std::string state, bool busy = false,
                 std::optional<std::string> problem = std::nullopt) {
    return {.id = id,
            .name = "Sim " + id,
            .os = os,
            .model = "",
            .state = state,
            .isBusy = busy,
            .problem = problem};
}

const Build app{.bundleID = "com.example.app", .name = "App", .source = "source"};

struct Buttons {
    bool open, shutDown, deploy;
    bool operator==(const Buttons&) const = default;
};

Buttons buttonsOf(const DeviceListModel& model, const std::string& id) {
    const auto* row = model.row(id);
    EXPECT_TRUE(row) << id;
    return row ? Buttons{row->canOpen, row->canShutDown, row->canDeploy} : Buttons{};
}

HubState with(std::vector<SimDevice> devices, std::optional<Build> build = app) {
    return {.devices = std::move(devices), .build = std::move(build)};
}

TEST(DeviceListModel, EachRowEnablesWhatTheHubWouldTake) {
    struct Case {
        SimDevice device;
        std::optional<Build> build;
        Buttons expected;
        const char* what;
    };
    const std::vector<Case> cases = {
        {device("a", "iOS 18.2", "Booted"), app, {true, true, true}, "a booted, free iPhone"},
        {device("a", "iOS 18.2", "Booted"),
         std::nullopt,
         {true, true, false},
         "nothing offered to deploy"},
        {device("a", "iOS 18.2", "Shutdown"), app, {true, false, false}, "shut down: only opened"},
        {device("a", "iOS 18.2", "Booted", true),
         app,
         {false, false, false},
         "busy: the hub ignores it"},
        {device("a", "iOS 18.2", "Booted", false, "It failed."),
         app,
         {true, true, true},
         "a problem does not lock it"},
        {device("a", "watchOS 11.2", "Booted"),
         app,
         {true, true, false},
         "a watch runs no iOS build"},
        {device("source", "iOS 18.2", "Booted"),
         app,
         {true, true, false},
         "the build's own source"},
    };
    for (const Case& each : cases) {
        DeviceListModel model;
        model.take(with({each.device}, each.build));
        EXPECT_EQ(buttonsOf(model, each.device.id), each.expected) << each.what;
    }
}

TEST(DeviceListModel, RowsShowTheStateBusyMarkProblemAndOfferedBuildPrintably) {
    DeviceListModel model;
    model.take(with({device("source", "iOS 18.2", "Booted"),
                     device("b", "iOS 18.2", "Shutdown", true, "Bad\x1b[31m")}));
    ASSERT_EQ(model.rows().size(), 2u);
    const auto& row = model.rows()[1];
    EXPECT_EQ(row.name, "Sim b");
    EXPECT_EQ(row.state, "Shutdown");
    EXPECT_TRUE(row.busy);
    EXPECT_EQ(row.problem, "Bad?[31m");
    EXPECT_EQ(model.offeredBuild(), "Offered build: App (com.example.app) from Sim source");
    model.take(with({}, std::nullopt));
    EXPECT_TRUE(model.rows().empty());
    EXPECT_FALSE(model.offeredBuild());
}

TEST(DeviceListModel, AnOpenIsFollowedUntilTheSimulatorCanStream) {
    DeviceListModel model;
    model.take(with({device("a", "iOS 18.2", "Shutdown", false, "Streaming stopped (exit 1).")}));
    ASSERT_EQ(model.open("a"), DeviceListModel::Opened::followed);
    EXPECT_EQ(model.row("a")->doing, "Opening…");
    EXPECT_FALSE(model.row("a")->canOpen) << "one request at a time";
    EXPECT_EQ(model.open("a"), DeviceListModel::Opened::refused);
    // The old problem is not the outcome: the hub clears it when it takes the open.
    auto update = model.take(
        with({device("a", "iOS 18.2", "Shutdown", false, "Streaming stopped (exit 1).")}));
    EXPECT_TRUE(update.notes.empty());
    EXPECT_TRUE(update.streaming.empty());
    update = model.take(with({device("a", "iOS 18.2", "Shutdown", true)}));
    EXPECT_TRUE(update.streaming.empty());
    update = model.take(with({device("a", "iOS 18.2", "Booted")}));
    EXPECT_EQ(update.streaming, std::vector<std::string>{"a"});
    EXPECT_EQ(model.row("a")->doing, "");
    EXPECT_TRUE(model.take(with({device("a", "iOS 18.2", "Booted")})).streaming.empty())
        << "settled once";
}

// A simulator that is booted, free and without a problem is what an open would
// make it, streaming already or once the hub takes the open: no state may
// follow, so nothing waits for one.
TEST(DeviceListModel, AnOpenOfABootedFreeSimulatorIsWatchedAtOnce) {
    using Opened = DeviceListModel::Opened;
    struct Case {
        SimDevice device;
        Opened expected;
        const char* doing;
        const char* what;
    };
    const std::vector<Case> cases = {
        {device("a", "iOS 18.2", "Booted"), Opened::watchable, "", "booted and free"},
        {device("a", "iOS 18.2", "Booted", false, "Streaming stopped (exit 1)."), Opened::followed,
         "Opening…", "its stream failed: the hub starts another"},
        {device("a", "iOS 18.2", "Shutdown"), Opened::followed, "Opening…", "shut down: it boots"},
        {device("a", "iOS 18.2", "Booted", true), Opened::refused, "", "busy"},
    };
    for (const Case& each : cases) {
        DeviceListModel model;
        model.take(with({each.device}));
        EXPECT_EQ(model.open("a"), each.expected) << each.what;
        EXPECT_EQ(model.row("a")->doing, each.doing) << each.what;
        if (each.expected == Opened::watchable) {
            EXPECT_TRUE(model.row("a")->canOpen && model.row("a")->canShutDown) << each.what;
            EXPECT_EQ(model.open("a"), Opened::watchable) << "and again";
        }
    }
}

TEST(DeviceListModel, FailuresShutdownsAndVanishedSimulatorsAreNotes) {
    DeviceListModel model;
    model.take(with({device("a", "iOS 18.2", "Shutdown"), device("b", "iOS 18.2", "Booted"),
                     device("c", "iOS 18.2", "Booted")}));
    ASSERT_EQ(model.open("a"), DeviceListModel::Opened::followed);
    ASSERT_TRUE(model.shutDown("b"));
    ASSERT_TRUE(model.shutDown("c"));
    EXPECT_FALSE(model.shutDown("a")) << "not booted";
    EXPECT_EQ(model.open("nowhere"), DeviceListModel::Opened::refused);
    auto update = model.take(with({device("a", "iOS 18.2", "Shutdown", false, "Unable to boot."),
                                   device("b", "iOS 18.2", "Shutdown")}));
    EXPECT_TRUE(update.streaming.empty());
    EXPECT_EQ(update.notes, (std::vector<std::string>{
                                "Sim a: Unable to boot.", "Sim b is shut down.",
                                "A simulator that was asked for is no longer in the hub's list."}));
    EXPECT_TRUE(model.row("a")->canOpen) << "settled: it can be asked again";
}

TEST(DeviceListModel, ADeployGoesToOneSimulatorAndItsOutcomesAreNotes) {
    DeviceListModel model;
    model.take(with({device("source", "iOS 18.2", "Booted"), device("b", "iOS 18.2", "Booted"),
                     device("c", "iOS 18.2", "Booted")}));
    auto deployment = model.deploy("b");
    ASSERT_TRUE(deployment);
    EXPECT_EQ(*deployment, (Deployment{app, {"b"}}));
    EXPECT_EQ(model.row("b")->doing, "Deploying…");
    EXPECT_FALSE(model.deploy("c")) << "one deployment at a time";
    EXPECT_FALSE(model.row("c")->canDeploy);
    EXPECT_FALSE(model.deploy("source"));
    model.take(with({device("source", "iOS 18.2", "Booted", true),
                     device("b", "iOS 18.2", "Booted", true), device("c", "iOS 18.2", "Booted")}));
    auto update =
        model.take(with({device("source", "iOS 18.2", "Booted"), device("b", "iOS 18.2", "Booted"),
                         device("c", "iOS 18.2", "Booted")}));
    EXPECT_EQ(update.notes,
              (std::vector<std::string>{"Launched App again in Sim source, where it was built.",
                                        "Launched App on Sim b."}));
    EXPECT_TRUE(model.row("c")->canDeploy);
}

// The hub lists its simulators in an order of its own (booted ones first, say):
// under the pointer, a row stays the simulator it was.
TEST(DeviceListModel, RowsKeepTheirPlacesWhileStatesChange) {
    DeviceListModel model;
    auto ids = [&] {
        std::vector<std::string> listed;
        for (const auto& row : model.rows()) listed.push_back(row.id);
        return listed;
    };
    model.take(with({device("a", "iOS 18.0", "Shutdown"), device("b", "iOS 18.0", "Shutdown"),
                     device("c", "iOS 18.0", "Shutdown")}));
    model.take(with({device("b", "iOS 18.0", "Booted"), device("a", "iOS 18.0", "Shutdown"),
                     device("c", "iOS 18.0", "Shutdown")}));
    EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(model.row("b")->state, "Booted");
    model.take(with({device("d", "iOS 18.0", "Shutdown"), device("c", "iOS 18.0", "Booted"),
                     device("b", "iOS 18.0", "Booted")}));
    EXPECT_EQ(ids(), (std::vector<std::string>{"b", "c", "d"})) << "gone removed, new at the end";
    model.clear();
    model.take(with({device("d", "iOS 18.0", "Shutdown"), device("a", "iOS 18.0", "Shutdown")}));
    EXPECT_EQ(ids(), (std::vector<std::string>{"d", "a"})) << "another hub's own order";
}

}  // namespace
}  // namespace kestrow::viewer
