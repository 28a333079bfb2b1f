#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>

#include <fstream>

#include "QtApp.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string kestrow() { return test::buildDir() / "bin" / "kestrow"; }

// A virtual X display of the test's own, with no tray host on it.
class VirtualDisplay {
  public:
    VirtualDisplay()
        : server_({.arguments = {"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"},
                   .output = test::testRoot() / "xvfb.out"}) {
        test::eventually([&] {
            std::string text = test::readFile(test::testRoot() / "xvfb.out");
            if (auto end = text.find('\n'); end != std::string::npos) name_ = ":" + text.substr(0, end);
            return !name_.empty();
        });
    }
    const std::string& name() const { return name_; }

    // Whether a window with this title is mapped on the display.
    bool showsWindow(const std::string& title) const {
        const fs::path out = test::testRoot() / "windows.txt";
        fs::remove(out);
        test::Child list({.arguments = {"/usr/bin/xwininfo", "-display", name_, "-root", "-tree"}, .output = out});
        list.wait(30s);
        return test::readFile(out).find("\"" + title + "\"") != std::string::npos;
    }

  private:
    test::Child server_;
    std::string name_;
};

TEST(DesktopHub, WithoutATrayTheHubShowsItsPanelWindowAndASecondStartHandsOver) {
    ::unsetenv("QT_QPA_PLATFORM");  // the real X11 platform, on the virtual display
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty());
    const std::string environment = "DISPLAY=" + display.name();
    const fs::path leaks = test::testRoot() / "leaks.supp";
    std::ofstream(leaks) << test::qtLibraryLeaks;
    const std::string leakOptions = "LSAN_OPTIONS=suppressions=" + leaks.string();
    const fs::path log = test::testRoot() / "state" / "kestrow" / "Kestrow.log";

    test::Child hub({.arguments = {kestrow()}, .environment = {environment, leakOptions}});
    EXPECT_TRUE(test::eventually([&] { return display.showsWindow("Kestrow"); }, 30s));
    EXPECT_NE(test::readFile(log).find("No system tray is available, so the panel opens as a window."),
              std::string::npos);

    test::Child second({.arguments = {kestrow()}, .environment = {environment, leakOptions}});
    EXPECT_EQ(second.wait(30s), 0);
    EXPECT_FALSE(hub.wait(0ms)) << "the first hub keeps running";
    EXPECT_TRUE(display.showsWindow("Kestrow"));

    ::kill(hub.pid(), SIGTERM);
    EXPECT_EQ(hub.wait(30s), 0);
}

}  // namespace
}  // namespace kestrow
