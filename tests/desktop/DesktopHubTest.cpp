#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <optional>

#include <fstream>

#include "QtApp.h"
#include "VirtualDisplay.h"
#include "support/PseudoTerminal.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string kestrow() {
    return test::kestrowProgram();
}

// Hubs on a virtual display of the test's own, with no tray host on it.
class DesktopHub : public ::testing::Test {
  protected:
    DesktopHub() {
        ::unsetenv("QT_QPA_PLATFORM");  // the real X11 platform, on the virtual display
        std::ofstream(leaks) << test::qtLibraryLeaks;
    }

    test::Child::Options hubOptions() const {
        return {.arguments = {kestrow()},
                .environment = {"DISPLAY=" + display.name(),
                                "LSAN_OPTIONS=suppressions=" + leaks.string()}};
    }

    test::VirtualDisplay display;
    const fs::path leaks = test::testRoot() / "leaks.supp";
    const fs::path log = test::testRoot() / "state" / "kestrow" / "Kestrow.log";
};

TEST_F(DesktopHub, WithoutATrayTheHubShowsItsPanelWindowAndASecondStartBringsItBack) {
    ASSERT_FALSE(display.name().empty());
    test::Child hub(hubOptions());
    EXPECT_TRUE(test::eventually([&] { return display.shows("Kestrow"); }, 30s))
        << test::readFile(log);
    EXPECT_NE(
        test::readFile(log).find("No system tray is available, so the panel opens as a window."),
        std::string::npos);

    // A window that has only just appeared may miss the request: ask until it goes.
    EXPECT_TRUE(display.close("Kestrow"));
    EXPECT_TRUE(test::eventually(
        [&] { return !display.close("Kestrow") || !display.shows("Kestrow"); }, 30s));
    EXPECT_FALSE(hub.wait(0ms)) << "the hub keeps running with its window closed";

    test::Child second(hubOptions());
    EXPECT_EQ(second.wait(30s), 0);
    EXPECT_TRUE(test::eventually([&] { return display.shows("Kestrow"); }, 30s));
    EXPECT_FALSE(hub.wait(0ms)) << "the first hub keeps running";

    ::kill(hub.pid(), SIGTERM);
    EXPECT_EQ(hub.wait(30s), 0);
}

// A tray that starts after the hub gets the hub's icon, and so does one that
// starts again: the stand-in tray docks it. The terminal the hub was started
// from says where the face is.
TEST_F(DesktopHub, ATrayThatStartsAfterTheHubOrAgainGetsItsIcon) {
    ASSERT_FALSE(display.name().empty());
    test::PseudoTerminal terminal;
    test::Child::Options options = hubOptions();
    options.output = terminal.name();
    test::Child hub(options);
    ASSERT_TRUE(test::eventually([&] { return display.shows("Kestrow"); }, 30s))
        << test::readFile(log);
    EXPECT_TRUE(test::eventually(
        [&] {
            return terminal.screen().find("The log is in " + log.string()) != std::string::npos;
        },
        30s));
    EXPECT_NE(terminal.screen().find("Kestrow is running in its window titled \"Kestrow\" (there "
                                     "is no system tray).\r\nTyping here does nothing; use the "
                                     "window. Ctrl-C here stops the hub and every stream.\r\n"),
              std::string::npos)
        << terminal.screen();

    // The tray starts, and later starts again (a desktop's panel restarting).
    for (const char* round : {"first", "again"}) {
        SCOPED_TRACE(round);
        const fs::path trayOutput = test::testRoot() / (std::string("tray-") + round);
        test::Child tray(
            {.arguments = {(test::buildDir() / "tests" / "x-tray").string(), display.name()},
             .output = trayOutput});
        EXPECT_TRUE(test::eventually(
            [&] { return test::readFile(trayOutput).find("docked\n") != std::string::npos; }, 30s))
            << test::readFile(trayOutput) << test::readFile(log);
        ::kill(tray.pid(), SIGTERM);
        tray.wait(10s);
        EXPECT_TRUE(test::eventually(
            [&] {
                return test::readFile(log).find("The system tray went away") != std::string::npos;
            },
            30s));
    }
    EXPECT_NE(test::readFile(log).find("A system tray is available now: the hub's icon is in it."),
              std::string::npos)
        << test::readFile(log);

    ::kill(hub.pid(), SIGTERM);
    EXPECT_EQ(hub.wait(30s), 0);
}

}  // namespace
}  // namespace kestrow
