// The hub as a user runs it: the real `kestrow` hub process with the stand-in kit,
// driven by `kestrow-headset` and by commands typed into its terminal.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

#include "HubTestSupport.h"
#include "RunningHub.h"
#include "SimkitFixture.h"
#include "app/FakeTool.h"
#include "hub/CopiedRecord.h"
#include "platform/ProcessTrace.h"
#include "shared/JsonCodec.h"
#include "shared/Pairing.h"
#include "simkit/tools/RuntimeClient.h"
#include "support/Hex.h"
#include "support/Patterns.h"
#include "support/PseudoTerminal.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

using test::phone;

std::string bin(const std::string& program) {
    return (test::buildDir() / "bin" / program).string();
}
fs::path logFile() {
    return test::testRoot() / "state" / "kestrow" / "Kestrow.log";
}

test::ToolResult headset(const std::vector<std::string>& arguments, const std::string& code) {
    std::vector<std::string> command{bin("kestrow-headset")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return test::run(command, {"KESTROW_CODE=" + code}, 120s);
}

// The states `devices --json` prints, one a line.
std::vector<HubState> states(const std::string& json) {
    std::vector<HubState> found;
    std::istringstream lines(json);
    for (std::string line; std::getline(lines, line);) {
        if (auto state = decodeJSON<HubState>(toBytes(line))) found.push_back(*state);
    }
    return found;
}

std::optional<HubState> currentState(const std::string& code) {
    auto listed = states(headset({"devices", "--json"}, code).out);
    if (listed.empty()) return std::nullopt;
    return listed.back();
}

// The hub's streaming processes: its children running this executable.
std::vector<pid_t> streamsOf(pid_t hub) {
    std::vector<pid_t> found;
    for (const auto& process : test::processes()) {
        if (process.parent == hub && process.name == "kestrow" && process.state != 'Z')
            found.push_back(process.pid);
    }
    return found;
}

// Refused connections as the log sums them, one line per 10 s.
int refusals() {
    return test::refusedConnections(test::readFile(logFile()), "10");
}

class HubProcess : public ::testing::Test {
  protected:
    test::KitCleanup cleanup;  // first in, last out: simulators shut down after the hub is gone
};

TEST_F(HubProcess, ListsOpensWatchesAndShutsDown) {
    test::RunningHub hub;
    ASSERT_TRUE(hub.ready()) << hub.terminal();
    const std::string code = hub.code();
    // Its output is a file here, which may be kept: the code is shown on a terminal only,
    // and neither the log nor the report has it.
    hub.type("code");
    hub.type("report");
    EXPECT_TRUE(test::eventually([&] {
        return hub.terminal().find("Problems: ") != std::string::npos;
    })) << hub.terminal();
    EXPECT_NE(hub.terminal().find("  Pairing code: shown only on a terminal\n"), std::string::npos)
        << hub.terminal();
    EXPECT_NE(hub.terminal().find("\nPairing code: shown only on a terminal\n"), std::string::npos)
        << hub.terminal();
    for (const std::string& shown : {code, code.substr(0, 4) + "-" + code.substr(4)}) {
        EXPECT_EQ(hub.terminal().find(shown), std::string::npos) << hub.terminal();
        EXPECT_EQ(test::readFile(logFile()).find(shown), std::string::npos)
            << "the code never goes to the log";
    }

    auto listed = headset({"devices"}, code);
    ASSERT_EQ(listed.status, 0) << listed.err;
    for (const char* name :
         {"iPhone 16 Pro", "iPad Pro 13-inch (M4)", "Apple Watch Series 10 (46mm)", "iPhone Duo"})
        EXPECT_NE(listed.out.find(name), std::string::npos) << listed.out;

    const fs::path picture = test::testRoot() / "screen.png";
    auto opened =
        headset({"open", phone, "--watch", "--frames", "1", "--png", picture.string()}, code);
    ASSERT_EQ(opened.status, 0) << opened.out << opened.err;
    EXPECT_TRUE(fs::file_size(picture) > 0);
    EXPECT_EQ(streamsOf(hub.pid()).size(), 1u) << "exactly one streaming process, the hub's child";
    EXPECT_TRUE(test::eventually(
        [&] { return hub.terminal().find("Streaming: " + phone) != std::string::npos; }));

    auto shut = headset({"shutdown", phone}, code);
    ASSERT_EQ(shut.status, 0) << shut.out << shut.err;
    EXPECT_TRUE(test::eventually([&] { return streamsOf(hub.pid()).empty(); }));
    auto state = currentState(code);
    ASSERT_TRUE(state);
    EXPECT_EQ(test::deviceOf(*state, phone)->state, "Shutdown");
    EXPECT_FALSE(test::deviceOf(*state, phone)->problem);
}

// Started with a terminal for its output, the hub shows the code there, and still
// not in the log.
TEST_F(HubProcess, ShowsTheCodeOnItsTerminal) {
    test::PseudoTerminal terminal;
    test::RunningHub hub(terminal.name());
    ASSERT_TRUE(hub.ready()) << terminal.screen();
    const std::string code = hub.code();
    const std::string shown = "Pairing code: " + code.substr(0, 4) + "-" + code.substr(4);
    EXPECT_TRUE(test::eventually([&] {
        return terminal.screen().find(shown) != std::string::npos;
    })) << terminal.screen();
    const std::string log = test::readFile(logFile());
    EXPECT_EQ(log.find(code), std::string::npos);
    EXPECT_EQ(log.find(shown.substr(14)), std::string::npos);
}

// The hub and its streams hold the key: neither may leave it in a core dump, a
// code or key exported in the shell that started the hub reaches none of its
// children, and the hub hands a stream its key through a descriptor only, never
// its environment or command line.
TEST_F(HubProcess, NoCoreDumpsAndTheKeyOnlyThroughADescriptor) {
    test::RunningHub hub(std::nullopt,
                         {"KESTROW_CODE=ABCD-2345", "KESTROW_PAIRING_KEY=" + std::string(64, '0')});
    ASSERT_TRUE(hub.ready()) << hub.terminal();
    // The code on disk changes after the hub has read it: a stream deriving its key
    // from the file again would refuse the headset that holds the hub's code.
    const std::string code = hub.code();
    std::ofstream(test::RunningHub::codeFile(), std::ios::trunc)
        << (code == "ABCD2345" ? "WXYZ6789" : "ABCD2345") << "\n";
    auto opened = headset({"open", phone, "--watch", "--frames", "1"}, code);
    ASSERT_EQ(opened.status, 0) << opened.out << opened.err;
    auto streams = streamsOf(hub.pid());
    ASSERT_EQ(streams.size(), 1u);
    for (const pid_t process : {hub.pid(), streams[0]}) {
        EXPECT_THAT(test::readFile("/proc/" + std::to_string(process) + "/limits"),
                    ::testing::ContainsRegex("Max core file size +0 +0 "))
            << process;
    }
    const std::string inherited =
        test::readFile("/proc/" + std::to_string(streams[0]) + "/environ");
    EXPECT_THAT(inherited, HasSubstr("KESTROW_HUB=1"));
    EXPECT_THAT(inherited, ::testing::Not(HasSubstr("KESTROW_CODE")));
    EXPECT_THAT(inherited, ::testing::Not(HasSubstr("KESTROW_PAIRING_KEY")));
    EXPECT_THAT(inherited, HasSubstr(std::string("KESTROW_KEY_FD=3\0", 17)));
    EXPECT_THAT(inherited, HasSubstr(std::string("KESTROW_MODEL=iPhone-16-Pro\0", 28)));
    const std::string udid = test::udidOf(*currentState(code), phone);
    const std::string commandLine =
        test::readFile("/proc/" + std::to_string(streams[0]) + "/cmdline");
    EXPECT_EQ(commandLine, bin("kestrow") + '\0' + udid + '\0');
    const PreSharedKey key = Pairing::key(code);
    const std::string seen = inherited + commandLine;
    std::string lowered = seen;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(seen.find(std::string(key.begin(), key.end())), std::string::npos) << "raw";
    EXPECT_EQ(lowered.find(test::hex(key)), std::string::npos) << "in hex";
    // The Developer folder the hub's setup check chose (the kit's) is written into
    // the stream's environment at spawn.
    const std::string developer = "DEVELOPER_DIR=";
    const auto at = inherited.find(developer);
    ASSERT_NE(at, std::string::npos);
    const std::string folder =
        inherited.substr(at + developer.size(), inherited.find('\0', at) - at - developer.size());
    EXPECT_THAT(folder, ::testing::EndsWith("/simkit/Developer"));
}

TEST_F(HubProcess, AKilledStreamIsAProblemAndAShutdownBehindItsBackIsNot) {
    test::RunningHub hub;
    ASSERT_TRUE(hub.ready()) << hub.terminal();
    const std::string code = hub.code();
    ASSERT_EQ(headset({"open", phone}, code).status, 0);
    auto streams = streamsOf(hub.pid());
    ASSERT_EQ(streams.size(), 1u);
    ::kill(streams[0], SIGKILL);
    const std::string problem =
        "Streaming stopped (exit 137). Open it again. The menu bar app on your Mac has a Copy "
        "Report button.";
    EXPECT_TRUE(test::eventually(
        [&] {
            auto state = currentState(code);
            return state && test::deviceOf(*state, phone)->problem == problem;
        },
        30s));
    auto failed = headset({"open", phone}, code);  // opening again clears it and streams anew
    ASSERT_EQ(failed.status, 0) << failed.err;

    const std::string udid = test::udidOf(*currentState(code), phone);
    ASSERT_EQ(test::xcrun({"simctl", "shutdown", udid}).status, 0);
    EXPECT_TRUE(test::eventually([&] { return streamsOf(hub.pid()).empty(); }, 30s));
    auto state = currentState(code);
    ASSERT_TRUE(state);
    EXPECT_FALSE(test::deviceOf(*state, phone)->problem) << *test::deviceOf(*state, phone)->problem;
}

TEST_F(HubProcess, CodesAreCheckedChangedAndQuittingEndsEveryStream) {
    test::RunningHub hub;
    ASSERT_TRUE(hub.ready()) << hub.terminal();
    const std::string code = hub.code();
    EXPECT_EQ(headset({"devices"}, code == "AAAAAAAA" ? "BBBBBBBB" : "AAAAAAAA").status, 3);

    test::Child follower({.arguments = {bin("kestrow-headset"), "devices", "--follow"},
                          .environment = {"KESTROW_CODE=" + code},
                          .output = test::testRoot() / "follower"});
    EXPECT_TRUE(test::eventually(
        [] { return test::readFile(logFile()).find("Headset paired: ") != std::string::npos; }));
    hub.type("new-code");
    EXPECT_TRUE(test::eventually(
        [&] { return hub.terminal().find("Type yes to go on.") != std::string::npos; }));
    hub.type("yes");
    EXPECT_EQ(follower.wait(30s), 1) << test::readFile(test::testRoot() / "follower");
    EXPECT_TRUE(test::eventually([&] { return hub.code() != code && !hub.code().empty(); }));
    EXPECT_NE(test::readFile(logFile()).find("Headset left: The pairing code was changed"),
              std::string::npos);
    EXPECT_EQ(headset({"devices"}, code).status, 3) << "the old code no longer pairs";
    EXPECT_TRUE(test::eventually([] { return refusals() == 2; }, 30s))
        << "both refused headsets, summed";

    const std::string newCode = hub.code();
    ASSERT_EQ(headset({"open", phone}, newCode).status, 0);
    ASSERT_EQ(streamsOf(hub.pid()).size(), 1u);
    const pid_t stream = streamsOf(hub.pid())[0];

    // A second start brings the running hub's face up again.
    const std::size_t before = hub.terminal().size();
    test::Child second({.arguments = {bin("kestrow")}});
    EXPECT_EQ(second.wait(20s), 0);
    EXPECT_TRUE(test::eventually([&] { return hub.terminal().size() > before; }));

    test::Child staying({.arguments = {bin("kestrow-headset"), "devices", "--follow"},
                         .environment = {"KESTROW_CODE=" + newCode},
                         .output = test::testRoot() / "staying"});
    EXPECT_TRUE(test::eventually(
        [] { return test::findAll(test::readFile(logFile()), "Headset paired: ").size() == 3; }));
    hub.type("quit");
    EXPECT_EQ(hub.wait(30s), 0);
    EXPECT_TRUE(test::eventually([&] { return test::ended(stream); }, 30s))
        << "the stream saw the end of its input";
    EXPECT_EQ(staying.wait(30s), 1);
    const std::string log = test::readFile(logFile());
    EXPECT_THAT(log, HasSubstr("Headset left: The hub stopped\n"));
    EXPECT_EQ(test::findAll(log, "Headset left: The pairing code was changed").size(), 1u) << log;
}

// Quitting does not wait for a tool: a boot that would take 40 s is ended and
// reaped, and a start once the quit began runs a hub of its own.
TEST_F(HubProcess, QuitEndsARunningToolAndAStartAfterItGetsAHub) {
    const fs::path bootPid = test::testRoot() / "boot.pid";
    const std::string kit = (test::buildDir() / "libexec" / "kestrow" / "xcrun").string();
    test::fakeXcrun("[ \"$2\" = boot ] && { echo $$ > '" + bootPid.string() + ".new'; mv '" +
                    bootPid.string() + ".new' '" + bootPid.string() +
                    "'; exec sleep 40; }\nexec '" + kit + "' \"$@\"\n");
    test::RunningHub hub;
    ASSERT_TRUE(hub.ready()) << hub.terminal();
    const std::string code = hub.code();
    test::Child opener({.arguments = {bin("kestrow-headset"), "open", phone},
                        .environment = {"KESTROW_CODE=" + code},
                        .output = test::testRoot() / "opener"});
    ASSERT_TRUE(test::eventually([&] { return fs::exists(bootPid); }));
    const pid_t boot = std::stoi(test::readFile(bootPid));

    hub.type("quit");
    EXPECT_TRUE(test::eventually([] {
        return !fs::exists(test::testRoot() / "run" / "kestrow" / "hub.sock");
    })) << "the ending hub lets go of its socket first";
    test::RunningHub next(test::testRoot() / "next-terminal");
    EXPECT_EQ(hub.wait(30s), 0) << "the hub waited for its boot";
    EXPECT_TRUE(test::ended(boot)) << "the boot was ended and reaped before the hub exited";
    EXPECT_EQ(headset({"devices"}, code).status, 0) << "the next start runs a hub";
    EXPECT_FALSE(next.wait(0ms));
}

// Settings the hub cannot use (here nested 85,000 deep) are set aside with one
// log line, and the hub starts with none.
TEST_F(HubProcess, SettingsItCannotUseAreSetAsideOnceAndItStartsWithout) {
    const fs::path settings = test::testRoot() / "config" / "kestrow" / "defaults.json";
    fs::create_directories(settings.parent_path());
    const std::string deep =
        "{\"hasPaired\":" + std::string(85'000, '[') + std::string(85'000, ']') + "}";
    std::ofstream(settings) << deep;
    test::RunningHub hub;
    ASSERT_TRUE(hub.ready()) << hub.terminal();
    const std::string line =
        "The settings file " + settings.string() +
        " could not be used (not a JSON object of at most 32 levels); it was moved aside as "
        "defaults.json.bad";
    const std::string log = test::readFile(logFile());
    const std::size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "told once";
    EXPECT_TRUE(test::readFile(settings.string() + ".bad") == deep)
        << "the file found is the one set aside";
}

// What a developer does in a simulator: build and run Notes there.
test::ToolResult buildAndRun(const std::string& udid, bool waitForDebugger = false) {
    std::vector<std::string> arguments = {"simkit",      "build-and-run",     "--device", udid,
                                          "--bundle-id", "com.example.Notes", "--name",   "Notes"};
    if (waitForDebugger) arguments.push_back("--wait-for-debugger");
    return test::xcrun(arguments);
}

// Notes's process in the simulator, as its service list gives it.
std::optional<pid_t> notesProcess(const std::string& udid) {
    std::istringstream lines(test::xcrun({"simctl", "spawn", udid, "launchctl", "list"}).out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("UIKitApplication:com.example.Notes[") != std::string::npos &&
            !line.starts_with("-")) {
            return static_cast<pid_t>(std::stol(line));
        }
    }
    return std::nullopt;
}

// The app the simulator's screen shows in front, if any.
std::string inFront(const std::string& name) {
    auto status =
        nlohmann::json::parse(simkit::RuntimeClient(test::device(name).folder).run({"status"}).out);
    return status["foreground"].is_string() ? status["foreground"].get<std::string>() : "";
}

bool logged(const std::string& line) {
    return test::eventually(
        [&] { return test::readFile(logFile()).find(line) != std::string::npos; }, 30s);
}

TEST_F(HubProcess, ABuildIsDeployedWhereTheWearerWantsItAndTheHubsCopiesAreNotOfferedAgain) {
    const std::string pad = "iPad Pro 13-inch (M4)";
    const std::string watch = "Apple Watch Series 10 (46mm)";
    const std::string phoneId = test::device(phone).folder.udid();
    const std::string padId = test::device(pad).folder.udid();
    for (const std::string& name : {phone, pad, watch})
        ASSERT_EQ(test::xcrun({"simctl", "boot", name}).status, 0) << name;
    auto hub = std::make_unique<test::RunningHub>();
    ASSERT_TRUE(hub->ready()) << hub->terminal();
    const std::string code = hub->code();
    auto offers = [&](const Build& build) {
        return test::eventually(
            [&] {
                auto state = currentState(code);
                return state && state->build == build;
            },
            30s);
    };

    ASSERT_EQ(buildAndRun(phoneId).status, 0);
    const Build fromPhone{"com.example.Notes", "Notes", phoneId};
    ASSERT_TRUE(offers(fromPhone));
    const auto built = notesProcess(phoneId);
    ASSERT_TRUE(built);

    auto deployed = headset({"deploy", "--to", pad, "--to", watch}, code);
    EXPECT_EQ(deployed.status, 1) << deployed.out << deployed.err;
    EXPECT_THAT(deployed.out, HasSubstr("Launched Notes on " + pad + ".\n"));
    EXPECT_THAT(deployed.err, HasSubstr(watch + ": Notes is an iPhone or iPad app.\n"));
    EXPECT_TRUE(notesProcess(padId));
    EXPECT_EQ(inFront(pad), "com.example.Notes");
    EXPECT_TRUE(logged("Restarting Notes in " + phone + ", where it was built"));
    const auto restarted = notesProcess(phoneId);
    EXPECT_TRUE(restarted && *restarted != *built);
    auto state = currentState(code);
    ASSERT_TRUE(state);
    EXPECT_EQ(test::deviceOf(*state, watch)->problem, "Notes is an iPhone or iPad app.");
    EXPECT_EQ(state->build, fromPhone) << "the iPad's copy is newer, but the hub's own";

    // Under the debugger the app is brought forward, not restarted.
    auto held = buildAndRun(phoneId, true);
    const auto tracer = test::findFirst(held.out, "tracer (\\d+) holds");
    ASSERT_TRUE(tracer) << held.out << held.err;
    const auto traced = notesProcess(phoneId);
    ASSERT_TRUE(traced);
    auto again = headset({"deploy", "--to", pad}, code);
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_TRUE(logged("Bringing forward Notes in " + phone + ", where it was built"));
    EXPECT_EQ(notesProcess(phoneId), traced);
    EXPECT_TRUE(isTraced(*traced));
    ::kill(static_cast<pid_t>(std::stol((*tracer)[1])), SIGTERM);
    EXPECT_TRUE(test::eventually([&] { return !isTraced(*traced); }, 30s));

    // The record of copies outlives the hub: its iPad copy is still not offered.
    hub->type("quit");
    ASSERT_EQ(hub->wait(30s), 0);
    hub = std::make_unique<test::RunningHub>();
    ASSERT_TRUE(hub->ready()) << hub->terminal();
    const auto copied = readCopied(Defaults::standard());
    ASSERT_TRUE(copied.contains(padId + "com.example.Notes"));
    EXPECT_FALSE(copied.contains(test::device(watch).folder.udid() + "com.example.Notes"));
    state = currentState(code);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->build, fromPhone);

    // A build the developer makes in the iPad once the copy is done is offered.
    const auto copyDone = copied.at(padId + "com.example.Notes");
    ASSERT_TRUE(test::eventually([&] { return std::chrono::system_clock::now() > copyDone; }));
    ASSERT_EQ(buildAndRun(padId).status, 0);
    EXPECT_TRUE(offers(Build{"com.example.Notes", "Notes", padId}));
}

}  // namespace
}  // namespace kestrow
