#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <fstream>

#include "base/Error.h"
#include "base/SerialQueue.h"
#include "pairing/PairingCodeStore.h"
#include "platform/ComputerName.h"
#include "platform/Defaults.h"
#include "platform/LocalRegistry.h"
#include "platform/RunProcess.h"
#include "shared/Pairing.h"
#include "support/FileSizeLimit.h"
#include "support/Hex.h"
#include "support/StandInGateway.h"
#include "support/TestSupport.h"
#include "ui/HubModel.h"
#include "ui/TerminalFace.h"

namespace kestrow {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(HubModelTexts, SummaryAndProblemFollowTheFirstRuleThatHolds) {
    struct Case {
        std::optional<std::string> setupProblem;
        HubStatus status;
        std::string summary;
        std::optional<std::string> problem;
    };
    const Mismatch outdated{.isThisOlder = false, .otherApp = "1.0"};
    const std::vector<Case> cases = {
        {std::nullopt, {}, "Starting\u2026", std::nullopt},
        {std::nullopt, {.isReady = true}, "Ready. Open Kestrow on Vision Pro.", std::nullopt},
        {std::nullopt, {.isReady = true, .headsets = 2}, "Vision Pro connected", std::nullopt},
        {std::nullopt,
         {.isReady = true, .mismatch = "too old", .outdated = outdated},
         "Update needed",
         "too old"},
        {std::nullopt, {.mismatch = "too old"}, "Needs attention", "too old"},
        {std::nullopt,
         {.headsets = 1, .failure = "no network", .mismatch = "too old", .outdated = outdated},
         "Needs attention",
         "no network"},
        {"no Xcode",
         {.isReady = true, .failure = "no network", .outdated = outdated},
         "Needs attention",
         "no Xcode"},
        {"no Xcode", {.outdated = outdated}, "Needs attention", "no Xcode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary + " / " + c.problem.value_or("no problem"));
        EXPECT_EQ(HubModel::summaryOf(c.setupProblem, c.status), c.summary);
        EXPECT_EQ(HubModel::problemOf(c.setupProblem, c.status), c.problem);
    }
}

// The model on a main queue of the test's, with real hubs on loopback that
// announce in the test's registry. The activity is counted, not taken.
class HubModelTest : public ::testing::Test {
  protected:
    HubModelTest() {
        std::ofstream(pairingFile) << "ABCD-EFGH";
        services.postToMain = [this](std::function<void()> work) { main.post(std::move(work)); };
        services.checkSetup = [this] { return setupProblem; };
        services.pairingCode = [this] {
            if (!fs::exists(pairingFile)) std::ofstream(pairingFile) << "JKMNPQRS";
            std::string text = test::readFile(pairingFile);
            text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
            return text;
        };
        services.newPairingCode = [this] {
            std::ofstream(pairingFile, std::ios::trunc) << "JKMNPQRS";
            return std::string("JKMNPQRS");
        };
        services.makeHub = [this](const PreSharedKey& key) {
            HubSettings settings;
            settings.refreshPeriod = std::chrono::hours(1);
            settings.announcer = LocalRegistry::standard();
            settings.gatewayProgram = gateway;
            auto hub = Hub::create(key, settings);
            std::lock_guard lock(hubsMutex);
            hubs.push_back(hub);
            return hub;
        };
        services.beginActivity = [this] {
            ++activitiesBegun;
            return HubModel::Activity(new int(0), [this](int* token) {
                ++activitiesEnded;
                delete token;
            });
        };
        services.logFile = test::testRoot() / "state" / "kestrow" / "Kestrow.log";
        services.defaults = Defaults(test::testRoot() / "config" / "kestrow" / "defaults.json");
    }

    ~HubModelTest() override {
        main.sync([&] { model.reset(); });
        // A hub stops on its own queue: once its queue is past the stop, it reports
        // no more, so nothing reaches this test's queue or hooks after they are gone.
        std::lock_guard lock(hubsMutex);
        for (const auto& hub : hubs) hub->queue()->sync([] {});
        hubs.clear();
        main.sync([] {});
    }

    void startModel() {
        main.sync([&] {
            model = HubModel::create(services);
            model->start();
        });
    }

    template <class F>
    auto onMain(F work) {
        return main.sync(std::move(work));
    }

    bool eventually(const std::function<bool(HubModel&)>& condition) {
        return test::eventually([&] { return onMain([&] { return condition(*model); }); }, 20s);
    }

    std::shared_ptr<Hub> hub(std::size_t index) {
        std::lock_guard lock(hubsMutex);
        return index < hubs.size() ? hubs[index] : nullptr;
    }

    // The model's callback of a hub, which the test calls as the hub would.
    std::function<void(HubStatus)> deliveryOf(const std::shared_ptr<Hub>& hub) {
        return hub->queue()->sync([&] { return hub->onStatus; });
    }

    // Runs the model until its first hub is announced and quiet.
    std::function<void(HubStatus)> readyModel() {
        startModel();
        EXPECT_TRUE(eventually([](HubModel& m) { return m.status().isReady; }));
        return deliveryOf(hub(0));
    }

    SerialQueue main{"main"};
    fs::path gateway;  // the hubs' browser gateway; none when empty
    const fs::path gatewayRecord = test::testRoot() / "gateway-starts";
    const fs::path pairingFile = test::testRoot() / "pairing-code";
    std::optional<std::string> setupProblem;
    std::atomic<int> activitiesBegun = 0, activitiesEnded = 0;
    HubModel::Services services;
    std::shared_ptr<HubModel> model;
    std::mutex hubsMutex;
    std::vector<std::shared_ptr<Hub>> hubs;
};

TEST_F(HubModelTest, StartShowsTheCodeAndTheHubsStatus) {
    startModel();
    EXPECT_EQ(onMain([&] { return model->summary(); }), "Starting\u2026");
    ASSERT_TRUE(eventually(
        [](HubModel& m) { return m.summary() == "Ready. Open Kestrow on Vision Pro."; }));
    EXPECT_EQ(onMain([&] { return model->code(); }), "ABCDEFGH");
}

TEST_F(HubModelTest, SetupAndStartFailuresBlockWithTheirTexts) {
    setupProblem = "Xcode isn't installed.";
    startModel();
    ASSERT_TRUE(
        eventually([](HubModel& m) { return m.setupProblem() == "Xcode isn't installed."; }));
    EXPECT_FALSE(onMain([&] { return model->hasHub(); }));
    EXPECT_EQ(onMain([&] { return model->code(); }), "");

    services.makeHub = [](const PreSharedKey&) -> std::shared_ptr<Hub> {
        throw Error("Transport", 24, "Could not listen for connections.");
    };
    setupProblem.reset();
    main.sync([&] { model.reset(); });
    startModel();
    ASSERT_TRUE(eventually([](HubModel& m) {
        return m.setupProblem() == "Could not start: Could not listen for connections.";
    }));
}

TEST_F(HubModelTest, HeadsetsHoldOneActivityAndMarkThePairing) {
    auto deliver = readyModel();
    EXPECT_FALSE(onMain([&] { return model->hasPaired(); }));
    deliver({.isReady = true, .headsets = 1});
    deliver({.isReady = true, .headsets = 2});
    ASSERT_TRUE(eventually([](HubModel& m) { return m.status().headsets == 2; }));
    EXPECT_EQ(activitiesBegun, 1);
    EXPECT_EQ(activitiesEnded, 0);
    EXPECT_TRUE(onMain([&] { return model->hasPaired(); }));
    deliver({.isReady = true, .headsets = 0});
    ASSERT_TRUE(eventually([](HubModel& m) { return m.status().headsets == 0; }));
    EXPECT_EQ(activitiesEnded, 1);

    // Remembered for the next start of the app.
    main.sync([&] { model.reset(); });
    startModel();
    EXPECT_TRUE(onMain([&] { return model->hasPaired(); }));
}

TEST_F(HubModelTest, ASnapshotFromAReplacedHubChangesNothing) {
    auto stale = readyModel();
    onMain([&] { model->newCode(); });
    ASSERT_TRUE(test::eventually([&] { return hub(1) != nullptr; }, 20s));
    ASSERT_TRUE(
        eventually([](HubModel& m) { return m.status().isReady && m.code() == "JKMNPQRS"; }));
    stale({.isReady = false, .headsets = 1, .failure = "old"});
    // The newest hub's own delivery goes through the same queue after the stale one.
    deliveryOf(hub(1))({.isReady = true});
    ASSERT_TRUE(eventually([](HubModel& m) { return m.status() == HubStatus{.isReady = true}; }));
    EXPECT_EQ(activitiesBegun, 0);
}

// On a full disk the old code stays stored, shown and served; the problem names
// the file and the reason, and a later change goes through.
TEST_F(HubModelTest, ANewCodeThatCannotBeSavedKeepsTheOldCodeAndItsHub) {
    services.pairingCode = [this] { return pairingCode(pairingFile); };
    services.newPairingCode = [this] { return newPairingCode(pairingFile); };
    readyModel();
    {
        test::FileSizeLimit full(4);
        onMain([&] { model->newCode(); });
        ASSERT_TRUE(eventually([](HubModel& m) { return m.setupProblem().has_value(); }));
    }
    EXPECT_EQ(onMain([&] { return *model->setupProblem(); }),
              "Could not change the code: The pairing code could not be saved in " +
                  pairingFile.string() + ". Error: File too large.");
    EXPECT_EQ(test::readFile(pairingFile), "ABCD-EFGH");
    EXPECT_EQ(onMain([&] { return model->code(); }), "ABCDEFGH");
    EXPECT_TRUE(onMain([&] { return model->hasHub() && model->status().isReady; }));
    EXPECT_EQ(hub(1), nullptr) << "the running hub was not replaced";

    onMain([&] { model->newCode(); });
    ASSERT_TRUE(
        eventually([](HubModel& m) { return m.status().isReady && m.code() != "ABCDEFGH"; }));
    EXPECT_EQ(onMain([&] { return model->code(); }), test::readFile(pairingFile));
    EXPECT_FALSE(onMain([&] { return model->setupProblem(); }));
}

TEST_F(HubModelTest, AModelLetGoWhileItsWorkerReportsEndsOnTheMainQueue) {
    // The owner lets the model go just as the model's own worker hands its result over.
    // The worker must not hold the model then: ended there, the model would end the
    // worker's pool from inside one of its threads.
    // The hub the model started may still report through this hook after the test's
    // body has ended (its stop is asynchronous): what the hook uses is held by it.
    auto watched = std::make_shared<std::weak_ptr<HubModel>>();
    auto letGo = std::make_shared<std::atomic<bool>>(false);
    services.postToMain = [this, watched, letGo](std::function<void()> work) {
        main.post(std::move(work));
        if (letGo->exchange(true)) return;
        main.post([this] { model.reset(); });
        test::eventually([&] { return watched->expired(); }, 5s);
    };
    main.sync([&] {
        model = HubModel::create(services);
        *watched = model;
        model->start();
    });
    EXPECT_TRUE(test::eventually([&] { return watched->expired(); }, 20s));
    main.sync([] {});  // the model's end on the main queue waits for its worker to finish
}

// Letting the model go ends a setup check's tool run rather than waiting for it.
TEST_F(HubModelTest, AModelLetGoEndsTheToolItsSetupCheckRuns) {
    const fs::path tool = test::testRoot() / "slow-tool";
    const fs::path started = test::testRoot() / "started";
    test::writeScript(tool, "touch '" + started.string() + "'\nexec sleep 40");
    auto outcome = std::make_shared<std::optional<ProcessOutcome>>();
    services.checkSetup = [tool, outcome]() -> std::optional<std::string> {
        *outcome = runProcess(
            {.executable = tool, .output = ChildStream::pipe(), .error = ChildStream::pipe()});
        return "the check was cut short";
    };
    startModel();
    ASSERT_TRUE(test::eventually([&] { return fs::exists(started); }));
    main.sync([&] { model.reset(); });
    ASSERT_TRUE(*outcome) << "the check's run ended before the model did";
    EXPECT_TRUE((*outcome)->stopped);
    EXPECT_EQ((*outcome)->status, 128 + SIGTERM);
}

// The browser gateway of the model's hubs: its address and certificate in the
// block and the report, a new key with a new code, off kept for the next start.
TEST_F(HubModelTest, BrowserAccessFollowsTheCodeAndStaysOffOnceTurnedOff) {
    gateway = test::standInGateway(gatewayRecord, "listening 7444 " + test::gatewayFingerprint);
    readyModel();
    ASSERT_TRUE(eventually([](HubModel& m) { return m.status().browser.address.has_value(); }));
    const std::string host = hostName().substr(0, hostName().find('.'));
    const std::string address = "https://" + host + ".local:7444/";
    const std::string certificate = "Certificate: " + test::gatewayFingerprint;
    const std::string block = onMain([&] { return TerminalFace::block(*model); });
    EXPECT_NE(block.find("  Pairing code: ABCD-EFGH\n  Browser: " + address + "\n  " + certificate +
                         "\n"),
              std::string::npos)
        << block;
    EXPECT_NE(onMain([&] {
                  return model->report();
              }).find("\nBrowser: " + address + "\n" + certificate + "\nProblems: none\n"),
              std::string::npos);
    auto started = test::gatewayStarts(gatewayRecord);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].key, test::hex(Pairing::key("ABCDEFGH")));

    onMain([&] { model->newCode(); });
    ASSERT_TRUE(test::eventually([&] { return test::gatewayStarts(gatewayRecord).size() == 2; }));
    started = test::gatewayStarts(gatewayRecord);
    EXPECT_EQ(started[1].key, test::hex(Pairing::key("JKMNPQRS")));
    EXPECT_TRUE(test::eventually([&] { return test::processState(started[0].pid) == 0; }))
        << "the old code's gateway ended";

    onMain([&] { model->setBrowserAccess(false); });
    EXPECT_TRUE(test::eventually([&] { return test::runningStandInGateways() == 0; }));
    EXPECT_NE(onMain([&] { return TerminalFace::block(*model); }).find("  Browser access: off\n"),
              std::string::npos);
    EXPECT_FALSE(onMain([&] { return model->status().browser.address; }));

    // Kept in the settings: the next start runs no gateway until it is turned on.
    main.sync([&] { model.reset(); });
    startModel();
    ASSERT_TRUE(eventually([](HubModel& m) { return m.status().isReady; }));
    EXPECT_FALSE(onMain([&] { return model->browserAccess(); }));
    EXPECT_EQ(test::runningStandInGateways(), 0);
    onMain([&] { model->setBrowserAccess(true); });
    ASSERT_TRUE(eventually([](HubModel& m) { return m.status().browser.address.has_value(); }));
    EXPECT_EQ(test::gatewayStarts(gatewayRecord).size(), 3u);
}

TEST_F(HubModelTest, AGatewayThatFailedShowsItsSentence) {
    gateway = test::standInGateway(gatewayRecord, "failed No port from 7443 to 7462 is free.", 1);
    readyModel();
    ASSERT_TRUE(eventually([](HubModel& m) { return m.status().browser.problem.has_value(); }));
    const std::string sentence = "No port from 7443 to 7462 is free.";
    EXPECT_NE(onMain([&] { return TerminalFace::block(*model); }).find("\n  " + sentence + "\n"),
              std::string::npos);
    EXPECT_NE(onMain([&] { return model->report(); }).find("\nProblems: " + sentence + "\n"),
              std::string::npos);
    EXPECT_EQ(onMain([&] { return model->summary(); }), "Ready. Open Kestrow on Vision Pro.")
        << "headsets are served all the same";
}

}  // namespace
}  // namespace kestrow
