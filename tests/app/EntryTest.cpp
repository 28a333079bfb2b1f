#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "support/TestSupport.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string kestrow() {
    return test::kestrowProgram();
}
fs::path logDir() {
    return test::testRoot() / "state" / "kestrow";
}
fs::path hubSocket() {
    return test::testRoot() / "run" / "kestrow" / "hub.sock";
}

ino_t inode(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A hub without a previous log is up once it serves its socket and has opened its log.
void waitForHub() {
    ASSERT_TRUE(test::eventually(
        [] { return fs::exists(hubSocket()) && fs::exists(logDir() / "Kestrow.log"); }));
}

void stop(test::Child& child) {
    ::kill(child.pid(), SIGTERM);
    EXPECT_EQ(child.wait(10s), 0);
}

TEST(Entry, HubStartRotatesToExactlyOneOldLog) {
    fs::create_directories(logDir());
    std::ofstream(logDir() / "Kestrow.log") << "previous run\n";
    std::ofstream(logDir() / "Kestrow.old.log") << "the run before\n";

    test::Child hub({.arguments = {kestrow()}});
    EXPECT_TRUE(test::eventually(
        [] { return test::readFile(logDir() / "Kestrow.old.log") == "previous run\n"; }));
    waitForHub();
    EXPECT_TRUE(fs::exists(logDir() / "Kestrow.log"));
    EXPECT_EQ(std::distance(fs::directory_iterator(logDir()), {}), 2);
    stop(hub);
}

TEST(Entry, SecondHubStartHandsOverAndLeavesTheLogAlone) {
    test::Child first({.arguments = {kestrow(), "-flag", "value"}});
    waitForHub();
    std::ofstream(logDir() / "Kestrow.log", std::ios::app) << "first hub's line\n";
    ino_t before = inode(logDir() / "Kestrow.log");

    test::Child second({.arguments = {kestrow()}});
    EXPECT_EQ(second.wait(10s), 0);
    EXPECT_EQ(inode(logDir() / "Kestrow.log"), before);
    EXPECT_NE(test::readFile(logDir() / "Kestrow.log").find("first hub's line\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(logDir() / "Kestrow.old.log"));
    EXPECT_FALSE(first.wait(0ms)) << "the first hub keeps running";
    stop(first);
}

// Without the guard a second hub would run on the same home: a start that cannot
// make sure it is the only one runs no hub, and says why.
TEST(Entry, AHubStartThatCannotBeTheOnlyOneRunsNone) {
    const fs::path said = test::testRoot() / "said";
    const fs::path runtime = test::testRoot() / "run" / "kestrow";
    fs::create_directories(
        runtime / "hub.lock");  // root writes anywhere: this stands in for a read-only folder
    test::Child blocked({.arguments = {kestrow()}, .output = said});
    EXPECT_EQ(blocked.wait(20s), 1);
    EXPECT_NE(test::readFile(said).find("Kestrow can't start: Could not open " +
                                        (runtime / "hub.lock").string() +
                                        ": Is a directory. It keeps its lock in that folder"),
              std::string::npos)
        << test::readFile(said);
    EXPECT_FALSE(fs::exists(logDir())) << "no hub ran";
    fs::remove(runtime / "hub.lock");

    test::Child first({.arguments = {kestrow()}});
    waitForHub();
    fs::remove(hubSocket());  // the running hub can no longer be reached
    test::Child second({.arguments = {kestrow()}, .output = said});
    EXPECT_EQ(second.wait(20s), 1);
    EXPECT_NE(test::readFile(said).find("Kestrow is already running, but it does not answer on " +
                                        hubSocket().string() + "."),
              std::string::npos)
        << test::readFile(said);
    EXPECT_FALSE(first.wait(0ms)) << "the first hub keeps running";
    stop(first);
}

// Asking for the usage starts nothing: no lock, no log, wherever the ask stands.
TEST(Entry, HelpPrintsTheUsageAndStartsNoRole) {
    for (const std::vector<std::string>& asked :
         {std::vector<std::string>{"--help"}, {test::kUdid, "-h"}, {"-flag", "value", "--help"}}) {
        SCOPED_TRACE(asked.back());
        const fs::path said = test::testRoot() / "said";
        fs::remove(said);
        std::vector<std::string> arguments = {kestrow()};
        arguments.insert(arguments.end(), asked.begin(), asked.end());
        test::Child child({.arguments = arguments, .output = said});
        EXPECT_EQ(child.wait(10s), 0);
        EXPECT_TRUE(test::readFile(said).starts_with("Usage: kestrow [UDID]\n"))
            << test::readFile(said);
        EXPECT_FALSE(fs::exists(logDir()));
        EXPECT_FALSE(fs::exists(hubSocket().parent_path() / "hub.lock"));
    }
}

TEST(Entry, TheUsageNamesTheRolesTheVariablesAndTheTerminalCommands) {
    const fs::path said = test::testRoot() / "usage";
    test::Child child({.arguments = {kestrow(), "--help"}, .output = said});
    ASSERT_EQ(child.wait(10s), 0);
    const std::string usage = test::readFile(said);
    for (const char* part :
         {"kestrow UDID", "KESTROW_FACE=terminal|desktop", "KESTROW_ANNOUNCER", "DEVELOPER_DIR",
          "  new-code   make a new pairing code", "  quit       stop the hub and every stream"}) {
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    }
}

}  // namespace
}  // namespace kestrow
