// The hub as a user runs it: the real `kestrow` hub process with the stand-in kit,
// driven by `kestrow-headset` and by commands typed into its terminal.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>

#include "HubTestSupport.h"
#include "SimkitFixture.h"
#include "shared/JsonCodec.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string phone = "iPhone 16 Pro";

std::string bin(const std::string& program) { return (test::buildDir() / "bin" / program).string(); }
fs::path logFile() { return test::testRoot() / "state" / "kestrow" / "Kestrow.log"; }
fs::path codeFile() { return test::testRoot() / "config" / "kestrow" / "pairing-code"; }

// A running hub whose terminal is a file and whose standard input the test types into.
class RunningHub {
public:
    RunningHub()
        : face_(test::testRoot() / "terminal"),
          process_({.arguments = {bin("kestrow")}, .pipeInput = true, .output = face_}) {}

    ~RunningHub() {
        if (!process_.wait(0ms)) {
            ::kill(process_.pid(), SIGTERM);
            process_.wait(20s);
        }
    }

    pid_t pid() const { return process_.pid(); }
    void type(const std::string& line) { process_.write(line + "\n"); }
    std::string terminal() const { return test::readFile(face_); }
    std::optional<int> wait(std::chrono::milliseconds limit) { return process_.wait(limit); }

    // Up once its face shows the pairing code and its service is registered.
    bool ready() {
        const fs::path services = test::testRoot() / "run" / "kestrow" / "services" / "_kestrow-hub._tcp";
        return test::eventually([&] {
            std::error_code error;
            return fs::exists(codeFile()) && fs::directory_iterator(services, error) != fs::directory_iterator();
        }, 30s);
    }

    std::string code() const {
        std::string text = test::readFile(codeFile());
        text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
        return text;
    }

private:
    fs::path face_;
    test::Child process_;
};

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
        if (process.parent == hub && process.name == "kestrow" && process.state != 'Z') found.push_back(process.pid);
    }
    return found;
}

std::size_t refusals() {
    const std::string log = test::readFile(logFile());
    std::size_t count = 0;
    for (auto at = log.find("Connection refused: "); at != std::string::npos; at = log.find("Connection refused: ", at + 1))
        ++count;
    return count;
}

class HubProcess : public ::testing::Test {
protected:
    test::KitCleanup cleanup;  // first in, last out: simulators shut down after the hub is gone
};

TEST_F(HubProcess, ListsOpensWatchesAndShutsDown) {
    RunningHub hub;
    ASSERT_TRUE(hub.ready()) << hub.terminal();
    const std::string code = hub.code();
    EXPECT_NE(hub.terminal().find(code.substr(0, 4) + "-" + code.substr(4)), std::string::npos);
    EXPECT_EQ(test::readFile(logFile()).find(code), std::string::npos) << "the code never goes to the log";

    auto listed = headset({"devices"}, code);
    ASSERT_EQ(listed.status, 0) << listed.err;
    for (const char* name : {"iPhone 16 Pro", "iPad Pro 13-inch (M4)", "Apple Watch Series 10 (46mm)", "iPhone Duo"})
        EXPECT_NE(listed.out.find(name), std::string::npos) << listed.out;

    const fs::path picture = test::testRoot() / "screen.png";
    auto opened = headset({"open", phone, "--watch", "--frames", "1", "--png", picture.string()}, code);
    ASSERT_EQ(opened.status, 0) << opened.out << opened.err;
    EXPECT_TRUE(fs::file_size(picture) > 0);
    EXPECT_EQ(streamsOf(hub.pid()).size(), 1u) << "exactly one streaming process, the hub's child";
    EXPECT_TRUE(test::eventually([&] { return hub.terminal().find("Streaming: " + phone) != std::string::npos; }));

    auto shut = headset({"shutdown", phone}, code);
    ASSERT_EQ(shut.status, 0) << shut.out << shut.err;
    EXPECT_TRUE(test::eventually([&] { return streamsOf(hub.pid()).empty(); }));
    auto state = currentState(code);
    ASSERT_TRUE(state);
    EXPECT_EQ(test::deviceOf(*state, phone)->state, "Shutdown");
    EXPECT_FALSE(test::deviceOf(*state, phone)->problem);
}

TEST_F(HubProcess, AKilledStreamIsAProblemAndAShutdownBehindItsBackIsNot) {
    RunningHub hub;
    ASSERT_TRUE(hub.ready()) << hub.terminal();
    const std::string code = hub.code();
    ASSERT_EQ(headset({"open", phone}, code).status, 0);
    auto streams = streamsOf(hub.pid());
    ASSERT_EQ(streams.size(), 1u);
    ::kill(streams[0], SIGKILL);
    const std::string problem =
        "Streaming stopped (exit 137). Open it again. The menu bar app on your Mac has a Copy Report button.";
    EXPECT_TRUE(test::eventually([&] {
        auto state = currentState(code);
        return state && test::deviceOf(*state, phone)->problem == problem;
    }, 30s));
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
    RunningHub hub;
    ASSERT_TRUE(hub.ready()) << hub.terminal();
    const std::string code = hub.code();
    EXPECT_EQ(headset({"devices"}, code == "AAAAAAAA" ? "BBBBBBBB" : "AAAAAAAA").status, 3);
    EXPECT_TRUE(test::eventually([] { return refusals() == 1; })) << "one line for one refused headset";

    test::Child follower({.arguments = {bin("kestrow-headset"), "devices", "--follow"},
                          .environment = {"KESTROW_CODE=" + code},
                          .output = test::testRoot() / "follower"});
    EXPECT_TRUE(test::eventually([] { return test::readFile(logFile()).find("Headset paired: ") != std::string::npos; }));
    hub.type("new-code");
    EXPECT_TRUE(test::eventually([&] { return hub.terminal().find("Type yes to go on.") != std::string::npos; }));
    hub.type("yes");
    EXPECT_EQ(follower.wait(30s), 1) << test::readFile(test::testRoot() / "follower");
    EXPECT_TRUE(test::eventually([&] { return hub.code() != code && !hub.code().empty(); }));
    EXPECT_NE(test::readFile(logFile()).find("Headset left: The pairing code was changed"), std::string::npos);
    EXPECT_EQ(headset({"devices"}, code).status, 3) << "the old code no longer pairs";
    EXPECT_TRUE(test::eventually([] { return refusals() == 2; }));

    const std::string newCode = hub.code();
    ASSERT_EQ(headset({"open", phone}, newCode).status, 0);
    ASSERT_EQ(streamsOf(hub.pid()).size(), 1u);
    const pid_t stream = streamsOf(hub.pid())[0];

    // A second start brings the running hub's face up again.
    const std::size_t before = hub.terminal().size();
    test::Child second({.arguments = {bin("kestrow")}});
    EXPECT_EQ(second.wait(20s), 0);
    EXPECT_TRUE(test::eventually([&] { return hub.terminal().size() > before; }));

    hub.type("quit");
    EXPECT_EQ(hub.wait(30s), 0);
    EXPECT_TRUE(test::eventually([&] { return test::ended(stream); }, 30s)) << "the stream saw the end of its input";
}

}  // namespace
}  // namespace kestrow
