// kestrow-headset's hub commands (devices, open, shutdown, deploy) as people and scripts
// run them, against a hub stand-in made of the project's own Wire over loopback
// TLS that sends the states a test scripts and records the requests it gets.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <map>

#include "HeadsetTestSupport.h"
#include "platform/LocalRegistry.h"
#include "platform/Places.h"
#include "shared/Deployment.h"
#include "shared/HubState.h"
#include "shared/Pairing.h"
#include "shared/Wire.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

// The wearer's tool takes the key ready (its code is not what these tests are
// about), and every wait has room for a sanitizer build on a busy machine.
bool soon(const std::function<bool()>& condition) {
    return test::eventually(condition, std::chrono::seconds(60));
}

using ::testing::HasSubstr;
using ::testing::Not;
using Request = std::pair<Kind, std::string>;

constexpr const char* hubType = "_kestrow-hub._tcp";
constexpr const char* phoneId = "A1B2C3D4-E5F6-4789-ABCD-EF0123456789";
constexpr const char* padId = "0F1E2D3C-4B5A-4697-8877-665544332211";
constexpr const char* otherPadId = "99999999-8888-4777-8666-555544443333";

SimDevice phone(std::string state, bool busy = false,
                std::optional<std::string> problem = std::nullopt) {
    return {phoneId, "iPhone 16 Pro",   "iOS 18.2", "iPhone-16-Pro", std::move(state),
            busy,    std::move(problem)};
}

SimDevice pad(const char* id) {
    return {id, "iPad Air", "iPadOS 18.2", "iPad-Air-11-inch-M2", "Shutdown", false, {}};
}

Bytes stateOf(std::vector<SimDevice> devices) {
    return encodeJSON(HubState{std::move(devices), std::nullopt});
}

// A hub stand-in, announced in the local registry. Each headset that pairs gets
// the greeting; each request is recorded and answered with the states scripted
// for its kind, in order; publish() sends to every paired headset.
class FakeHub {
  public:
    struct Options {
        std::string name = "Studio Mac";
        std::vector<Bytes> greeting = {};
        std::map<Kind, std::vector<Bytes>> answers = {};
        PreSharedKey key = test::documentedKey();
    };

    explicit FakeHub(Options options) : options_(std::move(options)) {
        queue_.sync([&] {
            listener_ = std::make_shared<TransportListener>(
                queue_, Pairing::tls(options_.key),
                TransportListener::Service{options_.name, hubType});
            listener_->newConnectionHandler = [this](std::shared_ptr<Connection> connection) {
                accept(std::move(connection));
            };
            listener_->start();
        });
        EXPECT_TRUE(soon([&] {
            return std::filesystem::exists(places::runtimeDir() / "services" / hubType /
                                           options_.name);
        }));
    }

    ~FakeHub() {
        queue_.sync([&] {
            listener_->cancel();
            listener_.reset();
            for (auto& wire : wires_) wire->close("test over");
            wires_.clear();
        });
    }

    void publish(const Bytes& state) {
        queue_.sync([&] {
            for (auto& wire : wires_) wire->send(Kind::devices, state);
        });
    }

    std::vector<Request> requests() {
        return queue_.sync([&] { return requests_; });
    }

  private:
    void accept(std::shared_ptr<Connection> connection) {
        auto wire = std::make_shared<Wire>(std::move(connection), queue_);
        std::weak_ptr<Wire> weak = wire;
        wire->onReady = [this, weak] {
            for (const auto& state : options_.greeting) weak.lock()->send(Kind::devices, state);
        };
        wire->onMessage = [this, weak](Kind kind, Bytes payload) {
            requests_.emplace_back(kind, std::string(asText(payload)));
            for (const auto& state : options_.answers[kind])
                weak.lock()->send(Kind::devices, state);
        };
        wire->start();
        wires_.push_back(std::move(wire));
    }

    Options options_;
    SerialQueue queue_{"fakehub"};
    std::shared_ptr<TransportListener> listener_;
    std::vector<std::shared_ptr<Wire>> wires_;
    std::vector<Request> requests_;
};

TEST(HubCommands, DevicesPrintsTheStateAsATableOrAsTheJsonReceived) {
    const HubState state{
        {phone("Shutdown"),
         {padId, "iPad Air", "iPadOS 18.2", "iPad-Air", "Booted", true, std::nullopt},
         {otherPadId, "Watch\x1b[2J\u2067\u2026", "watchOS 11.2", "Apple-Watch", "Shutdown", false,
          "Unable to boot the Simulator.\nlaunchd failed\x07"}},
        Build{"com.example.Notes", "Notes", padId}};
    // Spaced and ordered as no encoder of ours would write it: printed as it came,
    // but on one line and with the C1 and bidirectional controls in the name escaped.
    const std::string handWritten =
        " { \"build\" : null,\n\"devices\": [ "
        "{\"state\":\"Booted\",\"id\":\"X\",\"name\":\"Mini\u0085\u202e\",\"os\":\"iOS 17.5\","
        "\"model\":\"iPhone-SE\",\"isBusy\":false, \"problem\": null} ] }";
    const std::string printedHandWritten =
        " { \"build\" : null, \"devices\": [ "
        "{\"state\":\"Booted\",\"id\":\"X\",\"name\":\"Mini\\u0085\\u202e\",\"os\":\"iOS 17.5\","
        "\"model\":\"iPhone-SE\",\"isBusy\":false, \"problem\": null} ] }";
    FakeHub hub(
        {.greeting = {toBytes("{\"devices\": 7}"), encodeJSON(state), toBytes(handWritten)}});

    auto table = test::runHeadset({"devices"}, {test::pairingKeyVariable()});
    ASSERT_EQ(table.status, 0) << table.output;
    EXPECT_EQ(table.output,
              "Skipping a hub state that does not decode (reported once).\n"
              "NAME           OS            STATE     BUSY  UDID                                  "
              "PROBLEM\n"
              "iPhone 16 Pro  iOS 18.2      Shutdown  no    " +
                  std::string(phoneId) +
                  "\n"
                  "iPad Air       iPadOS 18.2   Booted    yes   " +
                  padId +
                  "\n"
                  "Watch?[2J?\u2026    watchOS 11.2  Shutdown  no    " +
                  otherPadId +
                  "  Unable to boot the Simulator. launchd failed?\n"
                  "Offered build: Notes (com.example.Notes) from iPad Air\n");

    test::HeadsetProcess follow({"devices", "--json", "--follow"}, {test::pairingKeyVariable()});
    ASSERT_TRUE(soon([&] { return test::occurrences(follow.output(), "\"devices\"") == 2; }))
        << follow.output();
    hub.publish(stateOf({}));
    ASSERT_TRUE(soon([&] { return test::occurrences(follow.output(), "\"devices\"") == 3; }))
        << follow.output();
    ::kill(follow.pid(), SIGINT);
    auto run = follow.wait();
    EXPECT_EQ(run.status, 0) << run.output;
    std::string printedState(asText(encodeJSON(state)));
    const std::string bidi = "\u2067";
    printedState.replace(printedState.find(bidi), bidi.size(), "\\u2067");
    EXPECT_EQ(run.output, "Skipping a hub state that does not decode (reported once).\n" +
                              printedState + "\n" + printedHandWritten + "\n{\"devices\":[]}\n");
}

TEST(HubCommands, TheHubIsTheOneDiscoveryFindsOrTheOneNamed) {
    FakeHub studio({.name = "Studio Mac", .greeting = {stateOf({phone("Booted")})}});
    FakeHub attic({.name = "Attic Mac", .greeting = {stateOf({pad(padId)})}});

    auto several = test::runHeadset({"devices"}, {test::pairingKeyVariable()});
    EXPECT_EQ(several.status, 2) << several.output;
    EXPECT_EQ(several.output,
              "kestrow-headset: Several Kestrow hubs were found: \"Attic Mac\", \"Studio Mac\". "
              "Choose one with --hub NAME.\n");

    auto chosen = test::runHeadset({"devices", "--hub", "Attic Mac"}, {test::pairingKeyVariable()});
    EXPECT_EQ(chosen.status, 0) << chosen.output;
    EXPECT_THAT(chosen.output, HasSubstr(padId));
    EXPECT_THAT(chosen.output, Not(HasSubstr(phoneId)));

    auto missing = test::runHeadset({"devices", "--hub", "Kitchen Mac", "--wait", "0"},
                                    {test::pairingKeyVariable()});
    EXPECT_EQ(missing.status, 4) << missing.output;
    EXPECT_EQ(
        missing.output,
        "No Kestrow hub called \"Kitchen Mac\" was found; found: \"Attic Mac\", \"Studio Mac\".\n");
}

TEST(HubCommands, NoHubAWrongCodeOrAHubThatQuitsEndsWithItsStatus) {
    {
        auto hub =
            std::make_unique<FakeHub>(FakeHub::Options{.greeting = {stateOf({phone("Booted")})}});
        test::HeadsetProcess follow({"devices", "--follow"}, {test::pairingKeyVariable()});
        ASSERT_TRUE(soon([&] { return test::occurrences(follow.output(), phoneId) == 1; }))
            << follow.output();
        hub.reset();
        auto run = follow.wait();
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_THAT(
            run.output,
            testing::EndsWith("The other side ended the connection: Kestrow on the Mac quit, or "
                              "made a new pairing code.\n"));
    }
    {
        PreSharedKey otherKey{};
        otherKey.fill(7);
        FakeHub hub({.greeting = {stateOf({phone("Booted")})}, .key = otherKey});
        auto refused = test::runHeadset({"open", "iPhone 16 Pro"}, {test::pairingKeyVariable()});
        EXPECT_EQ(refused.status, 3) << refused.output;
        EXPECT_THAT(refused.output, HasSubstr("The Mac refused the pairing code."));
        EXPECT_TRUE(hub.requests().empty());
    }
    auto none = test::runHeadset({"devices", "--wait", "0"}, {test::pairingKeyVariable()});
    EXPECT_EQ(none.status, 4) << none.output;
    EXPECT_EQ(none.output,
              "No Kestrow hub was found. Start kestrow on the Mac, or give the hub's address with "
              "--to HOST:PORT.\n");
}

// Names are matched only when no simulator has the word as its UDID, and must
// name exactly one simulator; otherwise nothing is sent.
TEST(HubCommands, ANameThatIsNoneOrSeveralSimulatorsListsTheChoices) {
    FakeHub hub({.greeting = {stateOf({phone("Booted"), pad(padId), pad(otherPadId)})}});
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"open", "iPad Air"},
         "kestrow-headset: 2 simulators are called \"iPad Air\"; give the UDID of one:\n"
         "  iPad Air  " +
             std::string(padId) +
             "\n"
             "  iPad Air  " +
             otherPadId + "\n"},
        {{"shutdown", "iphone 16 pro"},
         "kestrow-headset: No simulator is called \"iphone 16 pro\" or has that UDID. The hub "
         "lists:\n"
         "  iPhone 16 Pro  " +
             std::string(phoneId) +
             "\n"
             "  iPad Air       " +
             padId +
             "\n"
             "  iPad Air       " +
             otherPadId + "\n"},
    };
    for (const auto& [arguments, message] : cases) {
        auto run = test::runHeadset(arguments, {test::pairingKeyVariable()});
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_EQ(run.output, message);
    }
    EXPECT_TRUE(hub.requests().empty());
}

TEST(HubCommands, AHubCommandLineThatCannotBeCarriedOutExitsWithStatusTwo) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"open"}, "usage: kestrow-headset open NAME|UDID [--watch [watch options]]"},
        {{"shutdown", "iPad Air", "--watch"}, "--watch is not an option of shutdown"},
        {{"open", "iPad Air", "--png", "x.png"}, "--png is not an option of open"},
        {{"open", "iPad Air", "--limit", "0"}, "--limit must be a number of seconds above 0"},
        {{"devices", "--hub", "Studio Mac", "--to", "127.0.0.1:1"},
         "--hub and --to both say which hub"},
        {{"--udid", phoneId, "devices"},
         "--udid is not an option of devices: open and shutdown take the simulator as NAME or "
         "UDID"},
    };
    for (const auto& [arguments, message] : cases) {
        auto run = test::runHeadset(arguments, {test::pairingKeyVariable()});
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_EQ(test::occurrences(run.output, "kestrow-headset: " + message), 1) << run.output;
    }
}

// The hub answers an open with the states it goes through: busy while booting,
// free again, then booted once its list is refreshed; the streaming host
// announces itself a little later.
TEST(HubCommands, OpenWaitsForTheBootAndThenForTheStreamingHost) {
    FakeHub hub({.greeting = {stateOf({pad(padId), phone("Shutdown")})},
                 .answers = {{Kind::open,
                              {stateOf({pad(padId), phone("Shutdown", true)}),
                               stateOf({pad(padId), phone("Shutdown")}),
                               stateOf({pad(padId), phone("Booted")})}}}});
    test::HeadsetProcess open({"open", "iPhone 16 Pro"}, {test::pairingKeyVariable()});
    ASSERT_TRUE(soon([&] {
        return test::occurrences(open.output(),
                                 "iPhone 16 Pro is booted; waiting for its stream to appear…") == 1;
    })) << open.output();
    EXPECT_FALSE(open.wait(std::chrono::milliseconds(0)).status)
        << "ended before the streaming host appeared";

    SerialQueue queue("registry");
    auto registry = LocalRegistry::standard();
    auto announced =
        queue.sync([&] { return registry->add(phoneId, "_kestrow._tcp", 41235, queue, {}, {}); });
    auto run = open.wait();
    queue.sync([&] { announced.reset(); });
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(test::occurrences(run.output, "Booting iPhone 16 Pro…"), 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("iPhone 16 Pro is streaming: kestrow-headset watch " +
                                      std::string(phoneId)));
    EXPECT_EQ(hub.requests(), (std::vector<Request>{{Kind::open, phoneId}}));
}

TEST(HubCommands, OpenWatchGoesOnToWatchTheStreamingHost) {
    const auto& stream = test::recordedStream();
    FakeHub hub({.greeting = {stateOf({phone("Booted")})}});
    test::TestHost host({.greeting = {{Kind::hello, test::helloPayload(stream)},
                                      {Kind::config, stream.config},
                                      {Kind::frame, stream.firstKey}},
                         .service = TransportListener::Service{phoneId, "_kestrow._tcp"}});

    auto run = test::runHeadset({"open", phoneId, "--watch", "--frames", "1", "--stats", "0"},
                                {test::pairingKeyVariable()});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output,
                HasSubstr("iPhone 16 Pro is streaming.\nConnected to " + std::string(phoneId)));
    EXPECT_EQ(test::occurrences(run.output, "hello {\"name\":\"iPhone 16 Pro\""), 1) << run.output;
    EXPECT_EQ(hub.requests(), (std::vector<Request>{{Kind::open, phoneId}}));
}

// A problem the simulator already had when the request went out is the hub's
// old news: only one shown after the hub took the request fails it.
TEST(HubCommands, AProblemTheHubShowsForTheSimulatorFailsTheRequestWithItsText) {
    const std::string stopped =
        "Streaming stopped (exit 1). Open it again. The menu bar app on your Mac has a Copy Report "
        "button.";
    struct Case {
        std::vector<std::string> arguments;
        SimDevice before;
        std::vector<Bytes> answer;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"open", "iPhone 16 Pro"},
         phone("Shutdown", false, stopped),
         {stateOf({phone("Shutdown", true)}),
          stateOf({phone("Shutdown", false, "Unable to boot.\nNo runtime.")})},
         "iPhone 16 Pro: Unable to boot. No runtime.\n"},
        {{"open", phoneId},
         phone("Booted"),
         {stateOf({phone("Booted", false, stopped)})},
         "iPhone 16 Pro: " + stopped + "\n"},
        {{"shutdown", "iPhone 16 Pro"},
         phone("Booted"),
         {stateOf({phone("Booted", true)}),
          stateOf({phone("Booted", false, "Unable to shutdown device")})},
         "iPhone 16 Pro: Unable to shutdown device\n"},
        {{"open", "iPhone 16 Pro", "--limit", "0.5"},
         phone("Shutdown"),
         {},
         "The hub did not show iPhone 16 Pro streaming within 0.5 seconds (--limit SECONDS waits "
         "longer).\n"},
    };
    for (const auto& c : cases) {
        const Kind kind = c.arguments[0] == "open" ? Kind::open : Kind::shutdown;
        FakeHub hub({.greeting = {stateOf({c.before})}, .answers = {{kind, c.answer}}});
        auto run = test::runHeadset(c.arguments, {test::pairingKeyVariable()});
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_THAT(run.output, testing::EndsWith(c.message));
        EXPECT_EQ(hub.requests(), (std::vector<Request>{{kind, phoneId}}));
    }
}

// A busy simulator is waited for (the hub would ignore the request); the
// shutdown is done once the hub's refreshed list shows it shut down.
TEST(HubCommands, ShutdownWaitsForABusySimulatorThenUntilItIsShutDown) {
    FakeHub hub({.greeting = {stateOf({phone("Shutdown", true)})},
                 .answers = {{Kind::shutdown,
                              {stateOf({phone("Booted", true)}), stateOf({phone("Booted")}),
                               stateOf({phone("Shutdown")})}}}});
    test::HeadsetProcess shutdown({"shutdown", phoneId}, {test::pairingKeyVariable()});
    ASSERT_TRUE(soon([&] {
        return test::occurrences(shutdown.output(),
                                 "iPhone 16 Pro is busy; waiting for the hub to finish with it…") ==
               1;
    })) << shutdown.output();
    EXPECT_TRUE(hub.requests().empty());
    hub.publish(stateOf({phone("Booted")}));

    auto run = shutdown.wait();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(test::occurrences(run.output, "Shutting down iPhone 16 Pro…"), 1) << run.output;
    EXPECT_THAT(run.output, testing::EndsWith("iPhone 16 Pro is shut down.\n"));
    EXPECT_EQ(hub.requests(), (std::vector<Request>{{Kind::shutdown, phoneId}}));
}

// A hub with a build of Notes from the phone to deploy, and the simulators it
// may go to: an iPad and a watch (booted), a shut-down iPad.
constexpr const char* watchId = "5A5A5A5A-4B4B-4C4C-8D8D-9E9E9E9E9E9E";
const Build notes{"com.example.Notes", "Notes", phoneId};

struct Fleet {
    SimDevice phone{phoneId, "iPhone 16 Pro", "iOS 18.2", "iPhone-16-Pro", "Booted", false, {}};
    SimDevice pad{padId, "iPad Air", "iOS 18.2", "iPad-Air-11-inch-M2", "Booted", false, {}};
    SimDevice watch{watchId, "Watch", "watchOS 11.2", "Apple-Watch-Series-10-46mm", "Booted",
                    false,   {}};
    SimDevice off{otherPadId, "iPad Mini", "iOS 18.2", "iPad-mini-A17-Pro", "Shutdown", false, {}};

    Bytes state(std::optional<Build> build = notes) const {
        return encodeJSON(HubState{{phone, pad, watch, off}, build});
    }
};

std::string deploymentOf(std::vector<std::string> targets) {
    return std::string(asText(encodeJSON(Deployment{notes, std::move(targets)})));
}

// The hub answers a deployment with the states it goes through: the source and
// each compatible target busy and then free, an incompatible target with its
// reason at once.
TEST(HubCommands, DeployWaitsForBusyTargetsThenPrintsWhatBecameOfEach) {
    Fleet before;
    before.pad.isBusy = true;
    before.watch.problem =
        "Notes is an iPhone or iPad app.";  // from an earlier deployment: old news
    Fleet phoneBusy;
    phoneBusy.phone.isBusy = true;
    Fleet padBusy = phoneBusy;
    padBusy.pad.isBusy = true;
    padBusy.watch.problem = "Notes is an iPhone or iPad app.";
    Fleet phoneDone = padBusy;
    phoneDone.phone.isBusy = false;
    Fleet allDone = phoneDone;
    allDone.pad.isBusy = false;
    allDone.pad.problem = "This app could not be installed at this time.";
    FakeHub hub(
        {.greeting = {before.state()},
         .answers = {{Kind::deploy,
                      {phoneBusy.state(), padBusy.state(), phoneDone.state(), allDone.state()}}}});

    test::HeadsetProcess deploy(
        {"deploy", "--to", "iPad Air", "--to=" + std::string(watchId), "--to", padId},
        {test::pairingKeyVariable()});
    ASSERT_TRUE(soon([&] {
        return test::occurrences(deploy.output(),
                                 "iPad Air is busy; waiting for the hub to finish with it…") == 1;
    })) << deploy.output();
    EXPECT_TRUE(hub.requests().empty());
    hub.publish(Fleet{}.state());

    auto run = deploy.wait();
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(hub.requests(),
              (std::vector<Request>{{Kind::deploy, deploymentOf({padId, watchId})}}));
    EXPECT_THAT(run.output, HasSubstr("Deploying Notes from iPhone 16 Pro to iPad Air, Watch…\n"));
    EXPECT_THAT(run.output,
                HasSubstr("Launched Notes again in iPhone 16 Pro, where it was built.\n"));
    EXPECT_THAT(run.output, HasSubstr("Watch: Notes is an iPhone or iPad app.\n"));
    EXPECT_THAT(run.output, HasSubstr("iPad Air: This app could not be installed at this time.\n"));
    EXPECT_THAT(run.output, Not(HasSubstr("Launched Notes on")));
}

TEST(HubCommands, DeployWithoutTargetsGoesToEveryOtherBootedIPhoneOrIPad) {
    Fleet busy;
    busy.phone.isBusy = true;
    busy.pad.isBusy = true;
    FakeHub hub({.greeting = {Fleet{}.state()},
                 .answers = {{Kind::deploy, {busy.state(), Fleet{}.state()}}}});
    auto run = test::runHeadset({"deploy"}, {test::pairingKeyVariable()});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(hub.requests(), (std::vector<Request>{{Kind::deploy, deploymentOf({padId})}}));
    EXPECT_THAT(run.output, testing::EndsWith("Launched Notes on iPad Air.\n"));
}

TEST(HubCommands, ADeploymentThatCannotGoOutOrIsNotShownEndsWithItsStatus) {
    Fleet alone;
    alone.pad.state = "Shutdown";
    Fleet phoneBusy;
    phoneBusy.phone.isBusy = true;
    struct Case {
        std::vector<std::string> arguments;
        Bytes greeting;
        int status;
        std::string message;
        std::vector<Bytes> answer = {};
    };
    const std::vector<Case> cases = {
        {{"deploy", "--to", "iPhone 16 Pro"},
         Fleet{}.state(),
         2,
         "kestrow-headset: iPhone 16 Pro is where Notes was built: the hub launches it there "
         "anyway. Deploy to other "
         "simulators.\n"},
        {{"deploy", "--to", "iPad Mini"},
         Fleet{}.state(),
         2,
         "kestrow-headset: iPad Mini is not booted: open it first (kestrow-headset open \"iPad "
         "Mini\").\n"},
        {{"deploy", "--to", "Pixel"},
         Fleet{}.state(),
         2,
         "kestrow-headset: No simulator is called \"Pixel\""},
        {{"deploy"},
         alone.state(),
         4,
         "No other iPhone or iPad simulator is booted to deploy Notes to: open one first "
         "(kestrow-headset open NAME).\n"},
        {{"deploy", "--limit", "0.5"},
         Fleet{}.state(),
         1,
         "The hub did not show Notes deployed to iPhone 16 Pro, iPad Air within 0.5 seconds "
         "(--limit SECONDS waits "
         "longer).\n"},
        // The hub was at work on the phone only: the iPad was shut down behind its back.
        {{"deploy", "--to", "iPad Air"},
         Fleet{}.state(),
         1,
         "iPad Air: the hub passed it over (it was no longer booted, or busy). Nothing was "
         "installed.\n",
         {phoneBusy.state(), Fleet{}.state()}},
        {{"deploy", "extra"},
         Fleet{}.state(),
         2,
         "kestrow-headset: usage: kestrow-headset deploy [--to NAME|UDID ...]"},
        {{"deploy", "--to"},
         Fleet{}.state(),
         2,
         "kestrow-headset: --to of deploy needs a simulator's name or UDID"},
    };
    for (const auto& c : cases) {
        FakeHub hub({.greeting = {c.greeting}, .answers = {{Kind::deploy, c.answer}}});
        auto run = test::runHeadset(c.arguments, {test::pairingKeyVariable()});
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.message));
        EXPECT_EQ(hub.requests().size(), c.status == 1 ? 1u : 0u) << c.message;
    }
}

}  // namespace
}  // namespace kestrow
