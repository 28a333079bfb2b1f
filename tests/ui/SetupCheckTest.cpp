#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/FakeTool.h"
#include "platform/Places.h"
#include "support/TestSupport.h"
#include "ui/SetupCheck.h"
#include "xcode/DeveloperFolder.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

// A Developer folder whose simulator tool is an executable file, or not.
fs::path installedFolder(const std::string& name, bool withTool) {
    fs::path folder = test::testRoot() / name / "Contents" / "Developer";
    fs::create_directories(folder / "usr" / "bin");
    if (withTool) test::writeScript(folder / "usr" / "bin" / "simctl", "exit 0\n");
    return folder;
}

std::string notInstalled() {
    return "The simulator kit isn't installed. Kestrow shows the stand-in simulators of the kit "
           "that comes with it, in " +
           (places::resourcesDir() / "simkit" / "Developer").string() +
           ". Install Kestrow again, then press Try Again.";
}

TEST(SetupCheck, CandidatesComeInOrderAndMissingOnesAreSkipped) {
    const fs::path kit = places::resourcesDir() / "simkit" / "Developer";
    EXPECT_EQ(developerCandidates(), std::vector<fs::path>{kit});

    const fs::path selected = installedFolder("Selected.app", true);
    const fs::path link = test::testRoot() / "config" / "kestrow-simkit" / "xcode_select_link";
    fs::create_directories(link.parent_path());
    fs::create_symlink(selected, link);
    ::setenv("DEVELOPER_DIR", "/chosen/Developer", 1);
    EXPECT_EQ(developerCandidates(), (std::vector<fs::path>{"/chosen/Developer", selected, kit}));
}

TEST(SetupCheck, TheFirstFolderWithTheToolIsUsedAndProbedAlone) {
    test::fakeXcrun("[ \"$DEVELOPER_DIR\" = '" +
                    (test::testRoot() / "Second.app/Contents/Developer").string() +
                    "' ] || exit 9\necho ' \\tnot ready\\n' >&2\nexit 1\n");
    const fs::path empty = installedFolder("First.app", false);
    const fs::path second = installedFolder("Second.app", true);
    const fs::path third = installedFolder("Third.app", true);

    auto problem = checkSetup({"/nowhere", empty, second, third});
    EXPECT_EQ(problem, "The simulator kit in " + second.string() +
                           " doesn't answer. Check that its simctl runs, then press Try Again. "
                           "Error: not ready");
    EXPECT_EQ(developerFolder(), second) << "the probed folder is the one in use";
    EXPECT_EQ(std::getenv("DEVELOPER_DIR"), nullptr) << "this process's environment is left alone";
    EXPECT_EQ(test::xcrunCalls(),
              (std::vector<std::vector<std::string>>{{"simctl", "list", "devices", "-j"}}))
        << "the next folder is not tried";
}

TEST(SetupCheck, AnAnsweringToolIsNoProblemAndNoToolSaysSo) {
    test::fakeXcrun("echo '{}'\n");
    const fs::path good = installedFolder("Good.app", true);
    EXPECT_EQ(checkSetup({good}), std::nullopt);
    EXPECT_EQ(developerFolder(), good);

    EXPECT_EQ(checkSetup({installedFolder("Bad.app", false)}), notInstalled());
    EXPECT_EQ(developerFolder(), good) << "left as it was";
}

TEST(SetupCheck, TheKitInThisBuildPasses) {
    EXPECT_EQ(checkSetup(), std::nullopt);
    EXPECT_EQ(developerFolder(), places::resourcesDir() / "simkit" / "Developer");
}

}  // namespace
}  // namespace kestrow
