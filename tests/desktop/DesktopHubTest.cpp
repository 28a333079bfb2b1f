#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <optional>

#include <fstream>

#include "QtApp.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string kestrow() { return test::buildDir() / "bin" / "kestrow"; }

// A virtual X display of the test's own, with no tray host on it. Without -noreset
// the server starts over whenever its last client leaves (the window tool's short
// visits), and each new start writes its number to the descriptor -displayfd named,
// which by then may be a client's socket: it can go on starting over for good.
class VirtualDisplay {
  public:
    VirtualDisplay()
        : server_({.arguments = {"/usr/bin/Xvfb", "-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0",
                                 "1280x800x24"},
                   .output = test::testRoot() / "xvfb.out"}) {
        test::eventually([&] {
            std::string text = test::readFile(test::testRoot() / "xvfb.out");
            if (auto end = text.find('\n'); end != std::string::npos) name_ = ":" + text.substr(0, end);
            return !name_.empty();
        });
    }
    // Stopped in order, so that it removes its socket and lock file.
    ~VirtualDisplay() {
        ::kill(server_.pid(), SIGTERM);
        server_.wait(10s);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }

    // Whether a window with this title is shown on the display; asking it to close
    // as a window manager's close button would (false when none is shown).
    bool shows(const std::string& title) const { return window(title, "shown") == 0; }
    bool close(const std::string& title) const { return window(title, "close") == 0; }

  private:
    std::optional<int> window(const std::string& title, const std::string& action) const {
        test::Child tool({.arguments = {(test::buildDir() / "tests" / "x-window").string(), name_, title, action}});
        return tool.wait(30s);
    }

    test::Child server_;
    std::string name_;
};

TEST(DesktopHub, WithoutATrayTheHubShowsItsPanelWindowAndASecondStartBringsItBack) {
    ::unsetenv("QT_QPA_PLATFORM");  // the real X11 platform, on the virtual display
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty());
    const std::string environment = "DISPLAY=" + display.name();
    const fs::path leaks = test::testRoot() / "leaks.supp";
    std::ofstream(leaks) << test::qtLibraryLeaks;
    const std::string leakOptions = "LSAN_OPTIONS=suppressions=" + leaks.string();
    const fs::path log = test::testRoot() / "state" / "kestrow" / "Kestrow.log";

    test::Child hub({.arguments = {kestrow()}, .environment = {environment, leakOptions}});
    EXPECT_TRUE(test::eventually([&] { return display.shows("Kestrow"); }, 30s)) << test::readFile(log);
    EXPECT_NE(test::readFile(log).find("No system tray is available, so the panel opens as a window."),
              std::string::npos);

    // A window that has only just appeared may miss the request: ask until it goes.
    EXPECT_TRUE(display.close("Kestrow"));
    EXPECT_TRUE(test::eventually([&] { return !display.close("Kestrow") || !display.shows("Kestrow"); }, 30s));
    EXPECT_FALSE(hub.wait(0ms)) << "the hub keeps running with its window closed";

    test::Child second({.arguments = {kestrow()}, .environment = {environment, leakOptions}});
    EXPECT_EQ(second.wait(30s), 0);
    EXPECT_TRUE(test::eventually([&] { return display.shows("Kestrow"); }, 30s));
    EXPECT_FALSE(hub.wait(0ms)) << "the first hub keeps running";

    ::kill(hub.pid(), SIGTERM);
    EXPECT_EQ(hub.wait(30s), 0);
}

}  // namespace
}  // namespace kestrow
