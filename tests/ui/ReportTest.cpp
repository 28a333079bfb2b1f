#include <gtest/gtest.h>

#include <fstream>

#include "support/TestSupport.h"
#include "ui/Report.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

TEST(Report, TheLogTailIsTheLast150NonEmptyLines) {
    const fs::path log = test::testRoot() / "Kestrow.log";
    {
        std::ofstream out(log);
        for (int i = 1; i <= 200; ++i) out << "line " << i << "\n\n";
    }
    ReportFacts facts{.appVersion = "1.2.3",
                      .operatingSystem = "Debian GNU/Linux 12 (bookworm)",
                      .developerDir = "/opt/Developer",
                      .summary = "Vision Pro connected"};
    std::string expected =
        "Kestrow report\nVersion 1.2.3, Debian GNU/Linux 12 (bookworm)\nSimulator kit: "
        "/opt/Developer\n"
        "Status: Vision Pro connected\nProblems: none\n\n";
    for (int i = 51; i <= 200; ++i) expected += "line " + std::to_string(i) + (i < 200 ? "\n" : "");
    EXPECT_EQ(composeReport(facts, log), expected);
}

TEST(Report, ProblemsComeOneALineAndAMissingLogEndsTheReport) {
    ReportFacts facts{
        .appVersion = "1.2.3",
        .operatingSystem = "Linux",
        .summary = "Needs attention",
        .problem = "The simulator kit isn't installed.",
        .simulatorProblems = {"iPad: Streaming stopped (exit 1).", "Watch: boot failed"}};
    EXPECT_EQ(
        composeReport(facts, test::testRoot() / "missing.log"),
        "Kestrow report\nVersion 1.2.3, Linux\nSimulator kit: not found\nStatus: Needs attention\n"
        "Problems: The simulator kit isn't installed.\niPad: Streaming stopped (exit 1).\nWatch: "
        "boot "
        "failed\n\n");
}

// A line that is not UTF-8 (a tool's output on standard error) is repaired in
// the tail; the lines around it stay.
TEST(Report, TheTailSurvivesALogThatIsNotUTF8) {
    const fs::path log = test::testRoot() / "binary.log";
    std::ofstream(log) << "before\nbad \xff\xfe \xE2\x82\n\xC3\xA9 after\n";
    ReportFacts facts{.appVersion = "1.2.3", .operatingSystem = "Linux", .summary = "Ready"};
    EXPECT_TRUE(composeReport(facts, log)
                    .ends_with("Problems: none\n\nbefore\nbad \xEF\xBF\xBD\xEF\xBF\xBD "
                               "\xEF\xBF\xBD\n\xC3\xA9 after"))
        << composeReport(facts, log);
}

TEST(Report, TheTailKeepsShortLogsWhole) {
    EXPECT_EQ(logTail("a\n\nb\r\nc"), "a\nb\r\nc");
    EXPECT_EQ(logTail(""), "");
    EXPECT_EQ(logTail("x\ny\nz\n", 2), "y\nz");
}

}  // namespace
}  // namespace kestrow
