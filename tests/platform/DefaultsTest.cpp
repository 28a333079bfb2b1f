#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "platform/Defaults.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

TEST(Defaults, LivesInTheConfigFolderAndRoundTrips) {
    Defaults defaults = Defaults::standard();
    EXPECT_EQ(defaults.file(), test::testRoot() / "config" / "kestrow" / "defaults.json");
    EXPECT_FALSE(defaults.value("hasPaired"));
    EXPECT_FALSE(defaults.boolValue("hasPaired"));
    ASSERT_TRUE(defaults.set("hasPaired", true));
    ASSERT_TRUE(defaults.set("copied", {{"udid", "A"}}));
    Defaults again = Defaults::standard();
    EXPECT_TRUE(again.boolValue("hasPaired"));
    EXPECT_EQ(again.value("copied")->at("udid"), "A");
    ASSERT_TRUE(again.remove("copied"));
    EXPECT_FALSE(Defaults::standard().value("copied"));
    ASSERT_TRUE(again.set("name", "caf\xe9")) << "text that is not UTF-8 is repaired";
    EXPECT_EQ(Defaults::standard().value("name"), "caf\uFFFD");
}

// What cannot be used is moved aside once, told in one line, and read as no
// settings; each case's file replaces the one set aside before it.
TEST(Defaults, AFileThatCannotBeUsedIsSetAsideOnceAndReadsEmpty) {
    std::vector<std::string> told;
    Defaults defaults(test::testRoot() / "kestrow" / "defaults.json",
                      [&](const std::string& line) { told.push_back(line); });
    const fs::path file = defaults.file(), bad = file.string() + ".bad";
    fs::create_directories(file.parent_path());
    const std::string notJSON = "{\"hasPaired\": tru",
                      deep = "{\"a\":" + std::string(85'000, '[') + std::string(85'000, ']') + "}";
    const std::string large =
        "{\"hasPaired\":true,\"pad\":\"" + std::string(1'000'000, 'x') + "\"}";
    const struct {
        const char* what;
        std::optional<std::string> content;  // none: a folder
        std::string reason;
    } cases[] = {
        {"not JSON", notJSON, "not a JSON object of at most 32 levels"},
        {"an array", "[1, 2]", "not a JSON object of at most 32 levels"},
        {"empty", "", "not a JSON object of at most 32 levels"},
        {"not UTF-8", "{\"\xff\xfe\":1}", "not a JSON object of at most 32 levels"},
        {"85,000 deep", deep, "not a JSON object of at most 32 levels"},
        {"a folder", std::nullopt, "Is a directory"},
        {"over 1 MB", large, "larger than 1000000 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        told.clear();
        if (c.content) {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << *c.content;
        } else {
            fs::create_directories(file / "inside");
        }
        EXPECT_FALSE(defaults.value("hasPaired"));
        EXPECT_FALSE(defaults.value("hasPaired")) << "read again";
        EXPECT_EQ(told, std::vector<std::string>{"The settings file " + file.string() +
                                                 " could not be used (" + c.reason +
                                                 "); it was moved aside as defaults.json.bad"});
        EXPECT_FALSE(fs::exists(file));
        if (c.content) {
            EXPECT_TRUE(test::readFile(bad) == *c.content) << "the file found is the one set aside";
        } else {
            EXPECT_TRUE(fs::is_directory(bad / "inside"));
        }
    }
    ASSERT_TRUE(defaults.set("hasPaired", true));
    EXPECT_EQ(test::readFile(file), "{\"hasPaired\":true}") << "written compact";
    EXPECT_TRUE(defaults.boolValue("hasPaired"));
}

TEST(Defaults, FailedWriteLeavesThePreviousFileIntact) {
    Defaults defaults = Defaults::standard();
    ASSERT_TRUE(defaults.set("hasPaired", true));
    std::string before = test::readFile(defaults.file());

    // A file size limit makes the write fail part-way, for root too.
    bool written = [&] {
        test::FileSizeLimit limit(64);
        return defaults.set("copied", std::string(1000, 'x'));
    }();

    EXPECT_FALSE(written);
    EXPECT_EQ(test::readFile(defaults.file()), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(defaults.file().parent_path()), {}), 1)
        << "no temporary file is left behind";
}

TEST(Defaults, ConcurrentWritersLoseNoKey) {
    Defaults defaults = Defaults::standard();
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back(
            [i, &defaults] { EXPECT_TRUE(defaults.set("key" + std::to_string(i), i)); });
    }
    for (auto& writer : writers) writer.join();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(defaults.value("key" + std::to_string(i)), i);
}

}  // namespace
}  // namespace kestrow
