#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>
#include "HubTestSupport.h"
#include "SimkitFixture.h"
#include "app/FakeTool.h"

#include "catalogue/InstalledApp.h"
#include "hub/CopiedRecord.h"
#include "hub/Hub.h"
#include "platform/ComputerName.h"
#include "platform/LocalRegistry.h"
#include "platform/Places.h"
#include "shared/Deployment.h"
#include "shared/JsonCodec.h"
#include "shared/TestKeys.h"
#include "support/Hex.h"
#include "support/Patterns.h"
#include "support/StandInGateway.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

using namespace std::chrono_literals;
using test::HubClient;

using test::phone;
const std::string streamProblem =
    "Streaming stopped (exit 3). Open it again. The menu bar app on your Mac has a Copy Report "
    "button.";

// Threads of this process with that name.
int threadsNamed(const std::string& name) {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (test::readFile(task.path() / "comm") == name + "\n") ++count;
    }
    return count;
}

// Every status the hub reports, for the test thread. Shared with the sink: a hub
// released by the test may still report for a moment on its own queue.
struct StatusLog {
    struct Shared {
        std::mutex mutex;
        std::vector<HubStatus> statuses;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    std::function<void(HubStatus)> sink() {
        return [shared = shared](HubStatus status) {
            std::lock_guard lock(shared->mutex);
            shared->statuses.push_back(std::move(status));
        };
    }
    std::optional<HubStatus> last() {
        std::lock_guard lock(shared->mutex);
        if (shared->statuses.empty()) return std::nullopt;
        return shared->statuses.back();
    }
    std::size_t count() {
        std::lock_guard lock(shared->mutex);
        return shared->statuses.size();
    }
    bool eventually(const std::function<bool(const HubStatus&)>& condition) {
        return test::eventually(
            [&] {
                auto status = last();
                return status && condition(*status);
            },
            20s);
    }
};

class HubTest : public ::testing::Test {
  protected:
    // A released hub goes on its own queue once its last callback is done, and
    // waits there for the tool runs it started: the check for child processes
    // left behind comes after it is gone.
    void TearDown() override {
        EXPECT_TRUE(test::eventually([] { return threadsNamed("hub") == 0; }, 60s));
    }

    std::shared_ptr<Hub> startHub(std::optional<int> streamExit = std::nullopt,
                                  HubSettings settings = quiet(), bool streamStops = false) {
        settings.streamProgram = test::fakeStreamProgram(record, streamExit, streamStops);
        auto hub = Hub::create(key, std::move(settings));
        hub->onStatus = statuses.sink();
        hub->start();
        return hub;
    }

    static HubSettings quiet() {
        HubSettings settings;
        settings.serviceName = "Test Computer";
        settings.refreshPeriod = std::chrono::hours(1);
        settings.announcer = LocalRegistry::standard();
        return settings;
    }

    // Hands the test's reference to the hub over to its own report callback, which
    // lets the hub go at the first report that meets condition, on the hub's queue.
    // The flag tells when it has.
    static std::shared_ptr<std::atomic<bool>> letGoAtReport(
        std::shared_ptr<Hub>& hub, std::function<bool(const HubStatus&)> condition) {
        auto letGo = std::make_shared<std::atomic<bool>>(false);
        hub->queue()->sync([&, held = std::make_shared<std::shared_ptr<Hub>>(hub)] {
            hub->onStatus = [held, letGo,
                             condition = std::move(condition)](const HubStatus& status) {
                if (!*held || !condition(status)) return;
                held->reset();
                *letGo = true;
            };
        });
        hub.reset();
        return letGo;
    }

    // Stream starts recorded by the fake program: "udid|hub|name|parent|pid|earlier".
    std::vector<std::string> starts() {
        std::vector<std::string> lines;
        std::istringstream text(test::readFile(record));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
    std::vector<std::string> startFields(std::size_t start) {
        std::vector<std::string> fields;
        std::istringstream line(starts().at(start));
        for (std::string field; std::getline(line, field, '|');) fields.push_back(field);
        return fields;
    }
    pid_t streamPid(std::size_t start) { return std::stoi(startFields(start).at(4)); }

    // Opens the kit's phone from a paired headset: its udid once its first stream
    // has started and the hub shows it booted (so that it takes a shutdown), empty
    // when it did not get there.
    std::string streamPhone(HubClient& headset) {
        auto first = headset.state(0);
        if (!first) return {};
        const std::string udid = test::udidOf(*first, phone);
        headset.send(Kind::open, udid);
        const bool streaming = test::eventually([&] { return starts().size() == 1; }) &&
                               headset.stateWhere(0, [&](const HubState& s) {
                                   const SimDevice* d = test::deviceOf(s, phone);
                                   return d->state == "Booted" && !d->isBusy;
                               });
        return streaming ? udid : std::string();
    }

    // A file that a fake tool waits for. It is made at the latest when the test
    // ends: declared after the hub, it goes first, since a released hub waits
    // for its tool runs.
    struct Gate {
        std::filesystem::path file;
        void open() const { std::ofstream(file).close(); }
        ~Gate() { open(); }
    };

    // A new hub and a paired headset, which it offers the build of "Demo" that the
    // developer installed in `source`; no build when it offers none.
    struct DemoOffer {
        std::shared_ptr<Hub> hub;
        std::unique_ptr<HubClient> headset;
        std::optional<Build> build;
    };
    DemoOffer offerDemo(const std::string& source);

    test::KitCleanup cleanup;  // declared first: devices shut down after the hub is gone
    const PreSharedKey key = test::keyOf(7);
    const std::filesystem::path record = test::testRoot() / "starts";
    StatusLog statuses;
};

TEST_F(HubTest, OpenBootsAndStreamsAndShutdownEndsTheStream) {
    auto hub = startHub();
    HubClient headset(hub->port(), key);
    ASSERT_TRUE(headset.paired());
    auto first = headset.state(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->devices.size(), 4u);
    const SimDevice* device = test::deviceOf(*first, phone);
    ASSERT_TRUE(device);
    ASSERT_NE(device->state, "Booted");
    const std::string udid = device->id;

    std::size_t seen = headset.stateCount();
    headset.send(Kind::open, udid);
    auto busy = headset.stateWhere(
        seen, [&](const HubState& s) { return test::deviceOf(s, phone)->isBusy; });
    ASSERT_TRUE(busy);
    auto booted = headset.stateWhere(seen, [&](const HubState& s) {
        const SimDevice* d = test::deviceOf(s, phone);
        return d->state == "Booted" && !d->isBusy;
    });
    ASSERT_TRUE(booted);
    EXPECT_FALSE(test::deviceOf(*booted, phone)->problem);
    ASSERT_TRUE(statuses.eventually(
        [&](const HubStatus& s) { return s.open == std::vector<std::string>{phone}; }));
    ASSERT_TRUE(test::eventually([&] { return starts().size() == 1; }));
    EXPECT_TRUE(
        starts()[0].starts_with(udid + "|1|" + phone + "|" + std::to_string(::getpid()) + "|"))
        << starts()[0];

    // Asking again while it streams starts nothing more.
    headset.send(Kind::open, udid);
    seen = headset.stateCount();
    headset.send(Kind::shutdown, udid);
    auto down = headset.stateWhere(seen, [&](const HubState& s) {
        const SimDevice* d = test::deviceOf(s, phone);
        return d->state != "Booted" && !d->isBusy;
    });
    ASSERT_TRUE(down);
    EXPECT_FALSE(test::deviceOf(*down, phone)->problem) << "a stream the hub ended is no problem";
    EXPECT_TRUE(statuses.eventually(
        [](const HubStatus& s) { return s.open.empty() && s.problems.empty(); }));
    EXPECT_EQ(starts().size(), 1u);
}

TEST_F(HubTest, AStreamThatExitsByItselfBecomesTheSimulatorsProblem) {
    auto hub = startHub(3);
    HubClient headset(hub->port(), key);
    ASSERT_TRUE(headset.paired());
    auto first = headset.state(0);
    ASSERT_TRUE(first);
    headset.send(Kind::open, test::udidOf(*first, phone));
    auto failed = headset.stateWhere(0, [&](const HubState& s) {
        const SimDevice* d = test::deviceOf(s, phone);
        return d->problem.has_value();
    });
    ASSERT_TRUE(failed);
    EXPECT_EQ(test::deviceOf(*failed, phone)->problem, streamProblem);
    EXPECT_TRUE(statuses.eventually([&](const HubStatus& s) {
        return s.open.empty() &&
               s.problems == std::vector<std::string>{phone + ": " + streamProblem};
    }));
}

// A listing taken before a boot came back after the stream started: it shows the
// simulator shut down, which it no longer is, and must leave the new stream be.
TEST_F(HubTest, AListingThatBeganBeforeAStreamStartedLeavesItRunning) {
    const std::string kit = "'" + (places::resourcesDir() / "xcrun").string() + "'";
    const auto armed = test::testRoot() / "hold-listings", held = test::testRoot() / "listing-held",
               answer = test::testRoot() / "listing-may-answer";
    // Once armed, a listing is taken at once but answered only when the test says so.
    std::string script = "if [ \"$2\" = list ]; then\n";
    script += "  out=$(" + kit + " \"$@\") || exit $?\n";
    script += "  if [ -e '" + armed.string() + "' ]; then\n";
    script += "    : > '" + held.string() + "'\n";
    script += "    while [ ! -e '" + answer.string() + "' ]; do sleep 0.02; done\n";
    script += "  fi\n  printf '%s\\n' \"$out\"\n  exit 0\nfi\n";
    script += "exec " + kit + " \"$@\"\n";
    test::fakeXcrun(script);
    HubSettings settings = quiet();
    settings.refreshPeriod = 200ms;
    auto hub = startHub(std::nullopt, settings);
    Gate listings{answer};
    HubClient headset(hub->port(), key);
    ASSERT_TRUE(headset.paired());
    auto first = headset.state(0);
    ASSERT_TRUE(first);
    const std::string udid = test::udidOf(*first, phone);

    std::ofstream(armed).close();
    ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(held); }));
    headset.send(Kind::open, udid);
    ASSERT_TRUE(test::eventually([&] { return starts().size() == 1; }));
    const std::size_t seen = headset.stateCount();
    listings.open();

    // Only a listing after the held one shows the simulator booted.
    auto booted = headset.stateWhere(seen, [&](const HubState& s) {
        const SimDevice* d = test::deviceOf(s, phone);
        return d->state == "Booted" && !d->isBusy;
    });
    ASSERT_TRUE(booted);
    EXPECT_FALSE(test::deviceOf(*booted, phone)->problem);
    EXPECT_EQ(statuses.last()->open, std::vector<std::string>{phone});
    EXPECT_FALSE(test::ended(streamPid(0)));
}

// Four long tool runs (boots held until the test lets them go) take the whole
// tool pool: a listing, here the one a second headset's pairing asks for, still runs.
TEST_F(HubTest, AListingRunsBesideFourLongToolRuns) {
    const std::string kit = (places::resourcesDir() / "xcrun").string();
    const auto gate = test::testRoot() / "boots-may-go";
    const auto waiting = test::testRoot() / "boots-waiting";
    test::fakeXcrun(
        "if [ \"$2\" = boot ]; then\n"
        "  echo \"$3\" >> '" +
        waiting.string() +
        "'\n"
        "  while [ ! -e '" +
        gate.string() +
        "' ]; do sleep 0.02; done\n"
        "fi\n"
        "exec '" +
        kit + "' \"$@\"\n");
    auto hub = startHub();
    Gate boots{gate};
    HubClient headset(hub->port(), key);
    ASSERT_TRUE(headset.paired());
    auto first = headset.state(0);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->devices.size(), 4u);
    for (const SimDevice& device : first->devices) headset.send(Kind::open, device.id);
    ASSERT_TRUE(test::eventually([&] {
        const std::string text = test::readFile(waiting);
        return std::count(text.begin(), text.end(), '\n') == 4;
    }));

    HubClient second(hub->port(), key);
    ASSERT_TRUE(second.paired());
    auto listed = second.state(0, 10s);
    ASSERT_TRUE(listed) << "no listing while four tool runs were in flight";
    EXPECT_TRUE(std::all_of(listed->devices.begin(), listed->devices.end(),
                            [](const SimDevice& d) { return d.isBusy; }));
    boots.open();
    EXPECT_TRUE(statuses.eventually([](const HubStatus& s) { return s.open.size() == 4; }));
}

// A stream that only SIGKILL ends (it stopped itself) is killed and reaped before
// its simulator streams again, so that the new stream gets the simulator's own name.
TEST_F(HubTest, AStreamThatOnlySigkillEndsIsGoneBeforeItsSimulatorStreamsAgain) {
    auto hub = startHub(std::nullopt, quiet(), true);
    HubClient headset(hub->port(), key);
    ASSERT_TRUE(headset.paired());
    const std::string udid = streamPhone(headset);
    ASSERT_FALSE(udid.empty());
    const pid_t old = streamPid(0);
    ASSERT_TRUE(test::eventually([&] { return test::processState(old) == 'T'; }));

    std::size_t seen = headset.stateCount();
    headset.send(Kind::shutdown, udid);
    ASSERT_TRUE(headset.stateWhere(seen, [&](const HubState& s) {
        const SimDevice* d = test::deviceOf(s, phone);
        return d->state != "Booted" && !d->isBusy;
    }));
    headset.send(Kind::open, udid);
    ASSERT_TRUE(test::eventually([&] { return starts().size() == 2; }));
    EXPECT_EQ(startFields(1).at(5), "0") << "the old stream was still there";
    EXPECT_EQ(test::processState(old), 0);
    EXPECT_TRUE(statuses.eventually([](const HubStatus& s) {
        return s.open == std::vector<std::string>{phone} && s.problems.empty();
    }));

    // The hub let go ends the new one the same way.
    const pid_t again = streamPid(1);
    hub.reset();
    EXPECT_TRUE(test::eventually([&] { return test::processState(again) == 0; }, 20s));
}

// A stream held by a stopped debugger outlives SIGKILL: it is the simulator's
// problem, and no second stream starts beside it until it has gone.
TEST_F(HubTest, AStreamThatCannotBeEndedIsTheSimulatorsProblem) {
    if (!test::StoppedTracer::available()) GTEST_SKIP() << "needs strace";
    auto hub = startHub();
    HubClient headset(hub->port(), key);
    ASSERT_TRUE(headset.paired());
    const std::string udid = streamPhone(headset);
    ASSERT_FALSE(udid.empty());
    const pid_t old = streamPid(0);
    std::optional<test::StoppedTracer> debugger(std::in_place, old);
    ASSERT_TRUE(debugger->holds());

    const std::string problem = "The last stream of this simulator (process " +
                                std::to_string(old) +
                                ") does not end, even when killed. Detach any debugger from "
                                "that process, then open it again.";
    headset.send(Kind::shutdown, udid);
    auto stuck = headset.stateWhere(
        0, [&](const HubState& s) { return test::deviceOf(s, phone)->problem.has_value(); });
    ASSERT_TRUE(stuck);
    EXPECT_EQ(test::deviceOf(*stuck, phone)->problem, problem);

    // Opening it again boots it, and then says so again instead of streaming.
    std::size_t seen = headset.stateCount();
    headset.send(Kind::open, udid);
    auto refused = headset.stateWhere(seen, [&](const HubState& s) {
        const SimDevice* d = test::deviceOf(s, phone);
        return d->state == "Booted" && !d->isBusy && d->problem;
    });
    ASSERT_TRUE(refused);
    EXPECT_EQ(test::deviceOf(*refused, phone)->problem, problem);
    EXPECT_EQ(starts().size(), 1u);

    debugger.reset();
    ASSERT_TRUE(test::eventually([&] { return test::processState(old) == 0; }));
    headset.send(Kind::open, udid);
    ASSERT_TRUE(test::eventually([&] { return starts().size() == 2; }));
    EXPECT_EQ(startFields(1).at(5), "0");
}

TEST_F(HubTest, ABootFailureIsTheTrimmedToolErrorAndStartsNoStream) {
    // The kit's own tools, except that booting fails.
    const std::string kit = (places::resourcesDir() / "xcrun").string();
    test::fakeXcrun(
        "[ \"$2\" = boot ] && { printf ' Unable to boot: no runtime\\n\\n' >&2; exit 149; }\nexec "
        "'" +
        kit + "' \"$@\"\n");
    auto hub = startHub();
    HubClient headset(hub->port(), key);
    ASSERT_TRUE(headset.paired());
    auto first = headset.state(0);
    ASSERT_TRUE(first);
    const std::string udid = test::udidOf(*first, phone);
    headset.send(Kind::open, udid);
    auto failed = headset.stateWhere(
        0, [&](const HubState& s) { return test::deviceOf(s, phone)->problem.has_value(); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(test::deviceOf(*failed, phone)->problem, "Unable to boot: no runtime");
    EXPECT_FALSE(test::deviceOf(*failed, phone)->isBusy);
    EXPECT_TRUE(starts().empty());
    for (const auto& call : test::xcrunCalls()) EXPECT_NE(call.at(1), "bootstatus");

    // Opening it again clears the problem until the next failure.
    const std::size_t seen = headset.stateCount();
    headset.send(Kind::open, udid);
    auto retried = headset.state(seen);
    ASSERT_TRUE(retried);
    EXPECT_FALSE(test::deviceOf(*retried, phone)->problem);
    EXPECT_TRUE(test::deviceOf(*retried, phone)->isBusy);
}

TEST_F(HubTest, RequestsForUnknownSimulatorsAndOtherKindsChangeNothing) {
    auto hub = startHub();
    HubClient headset(hub->port(), key);
    ASSERT_TRUE(headset.paired());
    auto first = headset.state(0);
    ASSERT_TRUE(first);
    const std::size_t seen = headset.stateCount();
    const std::string udid = test::udidOf(*first, phone);
    headset.send(Kind::open, "no such simulator");
    headset.send(Kind::open, udid + " ");
    headset.send(Kind::shutdown, "\xff\xfe");
    headset.send(Kind::deploy, "{not json");
    headset.send(Kind::hinge, udid);
    headset.send(Kind::shutdown, udid);  // not booted: nothing to do
    // A barrier: the hub handles messages in order, so the next state is this open's.
    headset.send(Kind::open, udid);
    auto next = headset.state(seen);
    ASSERT_TRUE(next);
    HubState expected = *first;
    for (auto& device : expected.devices) device.isBusy = device.id == udid;
    EXPECT_EQ(*next, expected);
    EXPECT_TRUE(starts().empty());
}

// An owner may let the hub go from any report, also from the one that the end of
// a tool run causes: what that run's ending still does after the report must not
// reach the released hub's parts (TearDown waits for its thread to end).
TEST_F(HubTest, AHubLetGoFromTheReportOfAFinishedToolRunGoesCleanly) {
    const std::string kit = (places::resourcesDir() / "xcrun").string();
    test::fakeXcrun("[ \"$2\" = boot ] && { echo 'Unable to boot' >&2; exit 149; }\nexec '" + kit +
                    "' \"$@\"\n");
    auto hub = startHub();
    HubClient headset(hub->port(), key);
    ASSERT_TRUE(headset.paired());
    auto first = headset.state(0);
    ASSERT_TRUE(first);
    auto letGo =
        letGoAtReport(hub, [](const HubStatus& status) { return !status.problems.empty(); });
    headset.send(Kind::open, test::udidOf(*first, phone));
    EXPECT_TRUE(test::eventually([&] { return letGo->load(); }));
}

// ... and from the one a headset's request causes: the connection that carried
// the request still reads from the hub's queue once the hub is gone.
TEST_F(HubTest, AHubLetGoFromTheReportOfAHeadsetsRequestGoesCleanly) {
    auto hub = startHub();
    HubClient headset(hub->port(), key);
    ASSERT_TRUE(headset.paired());
    auto first = headset.state(0);
    ASSERT_TRUE(first);
    // The open reports the boot it starts while the request is still being read.
    auto letGo = letGoAtReport(hub, [](const HubStatus&) { return true; });
    headset.send(Kind::open, test::udidOf(*first, phone));
    EXPECT_TRUE(test::eventually([&] { return letGo->load(); }));
}

// Strangers are only counted: one line per period sums them, nothing of their
// connections reaches the log otherwise, and a refusal alone reports nothing new.
TEST_F(HubTest, WrongCodesAreSummedQuietlyAndLeaveNoHeadset) {
    test::StandardOutputFile log;
    HubSettings settings = quiet();
    settings.refusalPeriod = std::chrono::milliseconds(300);
    auto hub = startHub(std::nullopt, settings);
    HubClient headset(hub->port(), key);
    ASSERT_TRUE(headset.paired());
    ASSERT_TRUE(statuses.eventually([](const HubStatus& s) { return s.headsets == 1; }));
    ASSERT_TRUE(headset.state(0));  // the listing after pairing is done and reported
    hub->queue()->sync([] {});
    const std::size_t reported = statuses.count();

    {
        HubClient first(hub->port(), test::keyOf(8));
        HubClient second(hub->port(), test::keyOf(9));
        EXPECT_FALSE(first.paired());
        EXPECT_FALSE(second.paired());
    }
    auto refused = [&log] { return test::refusedConnections(log.text(), R"(0\.3)"); };
    // Both in one line, or in two when a period ended between them.
    EXPECT_TRUE(test::eventually([&] { return refused() == 2; })) << log.text();
    hub->queue()->sync([] {});
    EXPECT_EQ(statuses.count(), reported);

    const std::string text = log.text();
    EXPECT_EQ(text.find("Connection refused"), std::string::npos) << text;
    // Only the paired headset's connection is described.
    std::set<std::string> described;
    for (const auto& event : test::findAll(text, R"(Headset connection (\S+): )"))
        described.insert(event[1]);
    EXPECT_EQ(described.size(), 1u) << text;
}

// Past the limit a headset is refused with the reason, logged once until a place
// frees up; a freed place is taken again.
TEST_F(HubTest, AtMostEightHeadsetsArePairedAtOnce) {
    test::StandardOutputFile log;
    auto hub = startHub();
    std::vector<std::unique_ptr<HubClient>> headsets;
    for (std::size_t i = 0; i < Hub::maximumHeadsets; ++i) {
        headsets.push_back(std::make_unique<HubClient>(hub->port(), key));
        ASSERT_TRUE(headsets.back()->paired()) << i;
    }
    ASSERT_TRUE(statuses.eventually([](const HubStatus& s) { return s.headsets == 8; }));
    const std::string refused =
        "Headset refused: " + std::string(Hub::tooManyHeadsets) + " (127.0.0.1:";
    auto refusedLines = [&log] { return test::findAll(log.text(), "Headset refused: ").size(); };
    auto refuseOneMore = [&] {
        for (int i = 0; i < 2; ++i) {
            HubClient extra(hub->port(), key);
            EXPECT_TRUE(extra.closeReason())
                << "the hub ends the connection of a headset past the limit";
        }
        hub->queue()->sync([] {});
        EXPECT_EQ(statuses.last()->headsets, 8);
    };
    refuseOneMore();
    EXPECT_TRUE(log.shows(refused)) << log.text();
    EXPECT_EQ(refusedLines(), 1u) << log.text();

    headsets.front().reset();
    ASSERT_TRUE(statuses.eventually([](const HubStatus& s) { return s.headsets == 7; }));
    HubClient another(hub->port(), key);
    ASSERT_TRUE(another.paired());
    ASSERT_TRUE(statuses.eventually([](const HubStatus& s) { return s.headsets == 8; }));
    refuseOneMore();
    EXPECT_TRUE(test::eventually([&] { return refusedLines() == 2; }))
        << "said again once a place had freed up";
    EXPECT_FALSE(another.closeReason(0ms));
}

// The largest message a headset sends the hub is a deploy's JSON: a longer frame
// ends the connection as a bad message, before its payload is taken.
TEST_F(HubTest, AFramePastTheJsonLimitEndsTheHeadsetAsABadMessage) {
    test::StandardOutputFile log;
    auto hub = startHub();
    HubClient headset(hub->port(), key);
    ASSERT_TRUE(headset.paired());
    auto first = headset.state(0);
    ASSERT_TRUE(first);
    headset.send(Kind::ping, std::string(jsonSizeLimit, ' '));  // the longest taken, then ignored
    headset.send(Kind::open, test::udidOf(*first, phone));
    EXPECT_TRUE(headset.stateWhere(0, [&](const HubState& s) {
        return test::deviceOf(s, phone)->isBusy;
    })) << "the connection carried on after the longest frame";
    headset.send(Kind::deploy, std::string(jsonSizeLimit + 1, ' '));
    EXPECT_TRUE(headset.closeReason());
    EXPECT_TRUE(log.shows("Headset left: Bad message\n")) << log.text();
}

TEST_F(HubTest, StopClosesEveryHeadsetWithTheReasonAndEndsTheStreams) {
    test::StandardOutputFile log;
    auto hub = startHub();
    HubClient one(hub->port(), key);
    HubClient two(hub->port(), key);
    ASSERT_TRUE(one.paired());
    ASSERT_TRUE(two.paired());
    auto first = one.state(0);
    ASSERT_TRUE(first);
    one.send(Kind::open, test::udidOf(*first, phone));
    ASSERT_TRUE(statuses.eventually(
        [](const HubStatus& s) { return s.open.size() == 1 && s.headsets == 2; }));
    ASSERT_TRUE(test::eventually([&] { return starts().size() == 1; }));

    hub->stop();
    hub->queue()->sync([] {});  // the stop has been done: whatever is reported now is too late
    const std::size_t reported = statuses.count();
    // The reason is the hub's; a headset learns only that the hub ended the connection.
    EXPECT_TRUE(one.closeReason());
    EXPECT_TRUE(two.closeReason());
    EXPECT_TRUE(test::eventually([&] {
        const std::string text = log.text();
        const std::string line = "Headset left: The pairing code was changed";
        auto first = text.find(line);
        return first != std::string::npos && text.find(line, first + 1) != std::string::npos;
    }));
    ASSERT_EQ(starts().size(), 1u);
    const pid_t stream = streamPid(0);
    EXPECT_TRUE(test::eventually([&] { return test::ended(stream); }));
    hub.reset();
    EXPECT_EQ(statuses.count(), reported) << "no status after stop";
    EXPECT_EQ(statuses.last()->headsets, 2) << "the headsets' leaving is not reported";
}

TEST_F(HubTest, AReleasedHubTakesItsQueuesWithIt) {
    {
        auto hub = startHub();
        HubClient headset(hub->port(), key);
        ASSERT_TRUE(headset.paired());
        ASSERT_TRUE(headset.state(0));
        EXPECT_EQ(threadsNamed("hub"), 1);
        hub->stop();
        ASSERT_TRUE(headset.closeReason());
    }
    EXPECT_TRUE(test::eventually([] { return threadsNamed("hub") == 0; }));
}

TEST_F(HubTest, APairingHeadsetGetsTheStateEvenWhenUnchanged) {
    auto hub = startHub();
    HubClient one(hub->port(), key);
    ASSERT_TRUE(one.paired());
    auto first = one.state(0);
    ASSERT_TRUE(first);
    HubClient two(hub->port(), key);
    ASSERT_TRUE(two.paired());
    EXPECT_EQ(two.state(0), first);
    EXPECT_EQ(one.state(1), first) << "every paired headset gets the republished state";
}

TEST_F(HubTest, AnnouncedOnThisComputerOnlyIsAFailureUnlessChosen) {
    {
        auto hub = startHub();
        EXPECT_TRUE(
            statuses.eventually([](const HubStatus& s) { return s.isReady && !s.failure; }));
    }
    ::unsetenv("KESTROW_ANNOUNCER");
    auto hub = startHub();
    EXPECT_TRUE(statuses.eventually([](const HubStatus& s) {
        return !s.isReady && s.failure &&
               s.failure->find("no Avahi daemon answers") != std::string::npos;
    }));
}

// Announces nothing: every registration fails with the error given.
class RefusingAnnouncer final : public Announcer {
  public:
    explicit RefusingAnnouncer(NetworkError error) : error_(std::move(error)) {}
    bool reachesNetwork() const override { return true; }
    std::unique_ptr<Registration> add(const std::string&, const std::string&, std::uint16_t,
                                      SerialQueue& queue, AddedHandler,
                                      FailedHandler failed) override {
        queue.post([failed = std::move(failed), error = error_] { failed(error); });
        return nullptr;
    }
    void browse(const std::string&, std::shared_ptr<SerialQueue>, BrowseHandler) override {}
    void resolve(const std::string&, const std::string&, std::shared_ptr<SerialQueue>,
                 ResolveHandler) override {}

  private:
    NetworkError error_;
};

// Each failure to announce says what to fix.
TEST_F(HubTest, AFailureToAnnounceSaysWhatToFix) {
    const auto blocked = test::testRoot() / "blocked";
    std::ofstream(blocked) << "a file where the runtime folder should be";
    const auto folder = blocked / "services" / std::string(Hub::serviceType);
    const struct {
        std::shared_ptr<Announcer> announcer;
        std::string failure;
    } cases[] = {
        {std::make_shared<RefusingAnnouncer>(
             NetworkError::dnsService(dnsServiceError::policyDenied, "Not permitted")),
         "Vision Pro can't find this computer yet: the Avahi daemon refuses to announce Kestrow "
         "(DNS-SD -65570 (Not permitted)). Allow publishing in /etc/avahi/avahi-daemon.conf "
         "(\"disable-user-service-publishing=no\") and restart it with \"sudo systemctl restart "
         "avahi-daemon\", then quit Kestrow and open it again."},
        {std::make_shared<LocalRegistry>(blocked / "services"),
         "Vision Pro can't find this computer. Could not make the folder " + folder.string() +
             ": Not a directory. Make that folder writable, or set XDG_RUNTIME_DIR to a folder of "
             "your own, then quit Kestrow and open it again."},
    };
    for (const auto& c : cases) {
        auto settings = quiet();
        settings.announcer = c.announcer;
        auto hub = startHub(std::nullopt, settings);
        EXPECT_TRUE(statuses.eventually([&](const HubStatus& s) {
            return s.failure == c.failure && !s.isReady;
        })) << statuses.last()->failure.value_or("no failure");
    }
}

// An app bundle as a developer's build leaves it: its Info.plist and executable.
std::filesystem::path appBundle(const std::string& bundleID, const std::string& name) {
    const auto bundle = test::testRoot() / (name + ".app");
    std::filesystem::create_directories(bundle);
    std::ofstream(bundle / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        << "<key>CFBundleIdentifier</key><string>" << bundleID << "</string>"
        << "<key>CFBundleDisplayName</key><string>" << name << "</string>"
        << "<key>CFBundleExecutable</key><string>" << name << "</string>"
        << "<key>MinimumOSVersion</key><string>17.0</string>"
        << "<key>UIDeviceFamily</key><array><integer>1</integer><integer>2</integer></array>"
        << "</dict></plist>\n";
    test::writeScript(bundle / name, "exit 0\n");
    return bundle;
}

HubTest::DemoOffer HubTest::offerDemo(const std::string& source) {
    EXPECT_EQ(
        test::xcrun({"simctl", "install", source, appBundle("com.example.demo", "Demo").string()})
            .status,
        0);
    DemoOffer offer;
    offer.hub = startHub();
    offer.headset = std::make_unique<HubClient>(offer.hub->port(), key);
    if (!offer.headset->paired()) return offer;
    auto state =
        offer.headset->stateWhere(0, [](const HubState& s) { return s.build.has_value(); });
    if (state) offer.build = state->build;
    return offer;
}

TEST_F(HubTest, ABuildIsOfferedAndDeployedToCompatibleTargets) {
    const std::string pad = "iPad Pro 13-inch (M4)", watch = "Apple Watch Series 10 (46mm)";
    test::BootedDevice source(phone), ipad(pad), wrist(watch);
    auto [hub, headset, offered] = offerDemo(source.udid());
    ASSERT_TRUE(offered);
    const Build build{.bundleID = "com.example.demo", .name = "Demo", .source = source.udid()};
    EXPECT_EQ(offered, build);

    const std::size_t seen = headset->stateCount();
    Deployment deployment{.build = build,
                          .targets = {ipad.udid(), wrist.udid(), source.udid(), "gone"}};
    headset->send(Kind::deploy, std::string(asText(encodeJSON(deployment))));
    auto served = headset->stateWhere(seen, [&](const HubState& s) {
        return std::none_of(s.devices.begin(), s.devices.end(),
                            [](const SimDevice& d) { return d.isBusy; }) &&
               test::deviceOf(s, watch)->problem.has_value();
    });
    ASSERT_TRUE(served);
    EXPECT_EQ(test::deviceOf(*served, watch)->problem, "Demo is an iPhone or iPad app.");
    EXPECT_FALSE(test::deviceOf(*served, pad)->problem);
    EXPECT_FALSE(test::deviceOf(*served, phone)->problem);
    auto copies = installedApps(ipad.udid());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].bundleID, "com.example.demo");

    // The hub's own copy is recorded and not offered: the source's build still is.
    auto copied = readCopied(Defaults::standard());
    ASSERT_TRUE(copied.contains(ipad.udid() + "com.example.demo"));
    EXPECT_GT(copied[ipad.udid() + "com.example.demo"], copies[0].date);
    EXPECT_EQ(
        headset->stateWhere(seen, [](const HubState& s) { return s.build.has_value(); })->build,
        build);

    // A deployment whose build is gone changes nothing.
    test::StandardOutputFile log;
    deployment.build.bundleID = "com.example.other";
    headset->send(Kind::deploy, std::string(asText(encodeJSON(deployment))));
    EXPECT_TRUE(log.shows("Nothing to copy: Demo is gone"));
}

// A paired headset cannot push the log away with deploys: each build name is cut
// to 200 characters, and past the first lines of a period the rest are only summed.
TEST_F(HubTest, DeploysOfGoneBuildsWithHugeNamesKeepTheLogSmall) {
    test::StandardOutputFile log;
    auto hub = startHub();
    HubClient headset(hub->port(), key);
    ASSERT_TRUE(headset.paired());
    auto first = headset.state(0);
    ASSERT_TRUE(first);
    const Build gone{
        .bundleID = "com.example.gone", .name = std::string(900'000, 'x'), .source = "gone"};
    const std::string deploy(asText(encodeJSON(Deployment{.build = gone, .targets = {}})));
    for (int i = 0; i < 40; ++i) headset.send(Kind::deploy, deploy);
    // Requests are handled in order: once this boot is logged, every deploy was.
    headset.send(Kind::open, test::udidOf(*first, phone));
    ASSERT_TRUE(log.shows("Booting " + phone));

    EXPECT_EQ(test::findAll(log.text(), "Nothing to copy: ").size(), 20u);
    EXPECT_EQ(test::findAll(log.text(), "Nothing to copy: x{200}\u2026 is gone\n").size(), 20u);
    EXPECT_LT(log.text().size(), 20'000u);
    hub.reset();
    EXPECT_TRUE(log.shows("Left out 20 more \"Nothing to copy\" lines in the last 10 s\n", 60s))
        << log.text();
}

// The installer's error is the target's problem; the launch is not tried, and the
// copy counts as done from a second after the failure.
TEST_F(HubTest, AFailedInstallIsTheTargetsProblemAndItsCopyIsDoneAnyway) {
    const std::string kit = (places::resourcesDir() / "xcrun").string();
    test::fakeXcrun(
        "[ \"$2\" = install ] && { printf '  This app could not be installed: disk full\\n\\n' "
        ">&2; exit 1; }\n"
        "exec '" +
        kit + "' \"$@\"\n");
    test::BootedDevice source(phone), ipad("iPad Pro 13-inch (M4)");
    auto [hub, headset, offered] = offerDemo(source.udid());
    ASSERT_TRUE(offered);

    const std::size_t seen = headset->stateCount();
    const auto sent = std::chrono::system_clock::now();
    headset->send(Kind::deploy,
                  std::string(asText(encodeJSON(Deployment{*offered, {ipad.udid()}}))));
    // Until the source's launch is done too: the hub is not released with a tool run in flight.
    auto failed = headset->stateWhere(seen, [&](const HubState& s) {
        return std::none_of(s.devices.begin(), s.devices.end(),
                            [](const SimDevice& d) { return d.isBusy; }) &&
               test::deviceOf(s, "iPad Pro 13-inch (M4)")->problem.has_value();
    });
    const auto seenFailed = std::chrono::system_clock::now();
    ASSERT_TRUE(failed);
    EXPECT_EQ(test::deviceOf(*failed, "iPad Pro 13-inch (M4)")->problem,
              "This app could not be installed: disk full");
    int installs = 0;
    for (const auto& call : test::xcrunCalls()) {
        installs += call.size() > 2 && call[1] == "install" && call[2] == ipad.udid();
        EXPECT_FALSE(call.size() > 3 && call[1] == "launch" && call[3] == ipad.udid())
            << "the launch was tried";
    }
    EXPECT_EQ(installs, 1);
    const auto copied = readCopied(Defaults::standard());
    ASSERT_TRUE(copied.contains(ipad.udid() + "com.example.demo"));
    const auto done = copied.at(ipad.udid() + "com.example.demo");
    EXPECT_GE(done, sent + 1s);
    EXPECT_LE(done, seenFailed + 1s);
}

// A copy left in flight by a hub that quit counts as done when the next one
// starts: the developer's later build in that simulator is offered again.
TEST_F(HubTest, ACopyLeftInFlightCountsAsDoneWhenTheHubStarts) {
    test::BootedDevice ipad("iPad Pro 13-inch (M4)");
    Defaults defaults = Defaults::standard();
    const std::string copy = ipad.udid() + "com.example.demo";
    const Date done = std::chrono::system_clock::now() - 1h;
    ASSERT_TRUE(recordCopy(defaults, copy, distantFuture()));
    ASSERT_TRUE(recordCopy(defaults, "Bcom.example.other", done));
    const Date before =
        std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    auto hub = startHub();
    ASSERT_EQ(test::xcrun({"simctl", "install", ipad.udid(),
                           appBundle("com.example.demo", "Demo").string()})
                  .status,
              0);

    HubClient headset(hub->port(), key);
    ASSERT_TRUE(headset.paired());
    auto offered = headset.stateWhere(
        0, [](const HubState& s) { return s.build.has_value(); }, 20s);
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->build,
              (Build{.bundleID = "com.example.demo", .name = "Demo", .source = ipad.udid()}));
    const CopiedRecord copied = readCopied(defaults);
    EXPECT_GE(copied.at(copy), before);
    EXPECT_LT(copied.at(copy), installedApps(ipad.udid()).at(0).date);
    EXPECT_EQ(copied.at("Bcom.example.other"), std::chrono::floor<std::chrono::milliseconds>(done));
}

// A copy still running when its hub is let go is recorded as done once it ends.
TEST_F(HubTest, ACopyThatOutlivesItsHubIsRecordedAsDone) {
    const std::string kit = (places::resourcesDir() / "xcrun").string();
    const auto started = test::testRoot() / "install-started",
               release = test::testRoot() / "install-released";
    // The install waits until the hub has been let go.
    test::fakeXcrun("if [ \"$2\" = install ]; then : > '" + started.string() +
                    "'; i=0; while [ ! -e '" + release.string() +
                    "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; fi\n"
                    "exec '" +
                    kit + "' \"$@\"\n");
    test::BootedDevice source(phone), ipad("iPad Pro 13-inch (M4)");
    auto [hub, headset, offered] = offerDemo(source.udid());
    ASSERT_TRUE(offered);
    headset->send(Kind::deploy,
                  std::string(asText(encodeJSON(Deployment{*offered, {ipad.udid()}}))));
    ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(started); }, 20s));
    const std::string copy = ipad.udid() + "com.example.demo";
    EXPECT_EQ(readCopied(Defaults::standard()).at(copy), distantFuture());

    // Let go on its own queue, which then waits there for the install: whatever the
    // install hands back to that queue comes after the hub is gone.
    ASSERT_EQ(hub.use_count(), 1);
    const auto queue = hub->queue();
    queue->post([held = std::move(hub)]() mutable { held.reset(); });
    std::ofstream{release};
    EXPECT_TRUE(test::eventually(
        [&] {
            const CopiedRecord copied = readCopied(Defaults::standard());
            return copied.contains(copy) && copied.at(copy) < distantFuture();
        },
        20s));
}

// The browser gateway, a stand-in that records what the hub handed it.
class HubGatewayTest : public HubTest {
  protected:
    std::shared_ptr<Hub> startWithGateway(const std::string& line,
                                          std::optional<int> exitStatus = std::nullopt,
                                          std::chrono::milliseconds restartWait = 1h,
                                          bool on = true) {
        return startWithProgram(test::standInGateway(gatewayRecord, line, exitStatus), restartWait,
                                on);
    }
    std::shared_ptr<Hub> startWithProgram(const std::filesystem::path& program,
                                          std::chrono::milliseconds restartWait = 1h,
                                          bool on = true) {
        HubSettings settings = quiet();
        settings.streamProgram = test::fakeStreamProgram(record, std::nullopt);
        settings.gatewayProgram = program;
        settings.gatewayRestartWait = restartWait;
        auto hub = Hub::create(key, std::move(settings));
        hub->onStatus = statuses.sink();
        if (!on) hub->setBrowserAccess(false);
        hub->start();
        return hub;
    }
    std::vector<test::GatewayStart> gatewayStarts() { return test::gatewayStarts(gatewayRecord); }
    bool shows(const BrowserStatus& browser) {
        return statuses.eventually([&](const HubStatus& s) { return s.browser == browser; });
    }
    const std::filesystem::path gatewayRecord = test::testRoot() / "gateway-starts";
    const std::string listening = "listening 7443 " + test::gatewayFingerprint;
    const BrowserStatus listens{
        .address = "https://" + hostName().substr(0, hostName().find('.')) + ".local:7443/",
        .fingerprint = test::gatewayFingerprint};
};

TEST_F(HubGatewayTest, StartsWithTheHubWithTheKeyInItsPipeAndEndsWithIt) {
    auto hub = startWithGateway(listening);
    ASSERT_TRUE(shows(listens));
    const auto started = gatewayStarts();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].key, test::hex(key));
    EXPECT_EQ(started[0].name, "Test Computer");
    EXPECT_EQ(started[0].keyDescriptor, "3");
    EXPECT_EQ(started[0].arguments, 0);
    // Never in its environment or its command line, as text or as bytes.
    const std::string raw(reinterpret_cast<const char*>(key.data()), key.size());
    for (const char* file : {"environ", "cmdline"}) {
        const std::string text =
            test::readFile("/proc/" + std::to_string(started[0].pid) + "/" + file);
        EXPECT_FALSE(text.empty()) << file;
        EXPECT_EQ(text.find(test::hex(key)), std::string::npos) << file;
        EXPECT_EQ(text.find(raw), std::string::npos) << file;
    }

    hub->stop(Hub::stopped);
    hub.reset();
    EXPECT_TRUE(test::eventually([&] { return test::ended(started[0].pid); }));
    EXPECT_EQ(gatewayStarts().size(), 1u);
}

TEST_F(HubGatewayTest, OffEndsTheGatewayAndOnStartsItAgain) {
    auto hub = startWithGateway(listening, std::nullopt, 1h, false);
    EXPECT_EQ(test::runningStandInGateways(), 0)
        << "a hub started with browser access off starts none";
    hub->setBrowserAccess(true);
    ASSERT_TRUE(shows(listens));
    ASSERT_EQ(gatewayStarts().size(), 1u);
    const pid_t first = gatewayStarts()[0].pid;

    hub->setBrowserAccess(false);
    ASSERT_TRUE(shows({}));
    EXPECT_TRUE(test::eventually([&] { return test::ended(first); }));
    hub->setBrowserAccess(true);
    ASSERT_TRUE(shows(listens));
    const auto started = gatewayStarts();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_NE(started[1].pid, first);
    EXPECT_EQ(started[1].key, test::hex(key));
}

// What a gateway that ended shows, and that it is not started again before its
// restart wait has passed.
TEST_F(HubGatewayTest, AGatewayThatEndsIsTheProblemUntilItListensAgain) {
    const auto missing = test::testRoot() / "no-such-gateway";
    struct Case {
        std::string name;
        std::filesystem::path program;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"failed",
         test::standInGateway(gatewayRecord, "failed No port from 7443 to 7462 is free.", 1),
         "No port from 7443 to 7462 is free."},
        {"exit 3", test::standInGateway(gatewayRecord, listening, 3),
         "Browser access stopped (exit 3)."},
        {"an unknown line", test::standInGateway(gatewayRecord, "ready on 7443", 0),
         "Browser access stopped (exit 0)."},
        {"missing", missing, "Could not run " + missing.string() + ": No such file or directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(gatewayRecord);
        auto hub = startWithProgram(c.program);
        EXPECT_TRUE(shows({.problem = c.problem}));
        std::this_thread::sleep_for(300ms);
        EXPECT_LE(gatewayStarts().size(), 1u) << "started again before its restart wait";
        hub->stop(Hub::stopped);
        hub.reset();
    }

    // Once the wait has passed it starts again, with the problem shown until it listens.
    auto hub = startWithGateway(listening, 3, 100ms);
    EXPECT_TRUE(test::eventually([&] { return gatewayStarts().size() >= 3; }));
    EXPECT_TRUE(shows({.problem = "Browser access stopped (exit 3)."}));
}

}  // namespace
}  // namespace kestrow
