#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/ReplacedFile.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

// Names in the folder other than the file's own.
std::vector<std::string> besides(const fs::path& file) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (entry.path() != file) found.push_back(entry.path().filename().string());
    }
    return found;
}

mode_t modeOf(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(ReplacedFile, ReplacesTheContentWithTheModeAskedForAndLeavesNothingBeside) {
    const fs::path folder = test::testRoot() / "replaced";
    fs::create_directories(folder);
    const fs::path file = folder / "settings.json";
    std::ofstream(file) << "old content that is longer than the new";
    const mode_t before = ::umask(077);
    for (auto [mode, durable] : {std::pair{0644, false}, std::pair{0600, true}}) {
        SCOPED_TRACE(mode);
        const std::string bytes = "new " + std::to_string(mode);
        EXPECT_EQ(replaceFile(file, bytes, {.mode = static_cast<mode_t>(mode), .durable = durable}),
                  0);
        EXPECT_EQ(test::readFile(file), bytes);
        EXPECT_EQ(modeOf(file), static_cast<mode_t>(mode)) << "whatever the umask";
        EXPECT_TRUE(besides(file).empty());
    }
    ::umask(before);
}

TEST(ReplacedFile, ALinkInTheFilesPlaceIsReplacedNotFollowed) {
    const fs::path folder = test::testRoot() / "linked";
    fs::create_directories(folder);
    const fs::path victim = test::testRoot() / "victim";
    std::ofstream(victim) << "keep me";
    const fs::path file = folder / "code";
    fs::create_symlink(victim, file);
    EXPECT_EQ(replaceFile(file, "ABCD2345"), 0);
    EXPECT_EQ(test::readFile(victim), "keep me");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(test::readFile(file), "ABCD2345");
}

TEST(ReplacedFile, AFailedStepIsReportedAndLeavesEverythingAsItWas) {
    struct Case {
        const char* what;
        fs::path file;
        int error;
    };
    const fs::path folder = test::testRoot() / "failing";
    fs::create_directories(folder / "a folder");
    std::ofstream(folder / "a folder" / "inside") << "kept";
    const Case cases[] = {
        {"no folder", folder / "missing" / "file", ENOENT},
        {"a folder in the file's place", folder / "a folder", EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(replaceFile(c.file, "bytes"), c.error);
    }
    EXPECT_EQ(test::readFile(folder / "a folder" / "inside"), "kept");
    EXPECT_EQ(besides(folder / "a folder"), std::vector<std::string>{})
        << "no temporary file left beside it";
}

}  // namespace
}  // namespace kestrow
