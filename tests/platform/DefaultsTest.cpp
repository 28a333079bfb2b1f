#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <fstream>
#include <thread>
#include <vector>

#include "platform/Defaults.h"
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
}

TEST(Defaults, CorruptFileReadsEmptyAndIsKeptUntilTheNextWrite) {
    Defaults defaults = Defaults::standard();
    fs::create_directories(defaults.file().parent_path());
    for (std::string corrupt : {"{\"hasPaired\": tru", "[1, 2]", "", "\xff\xfe"}) {
        std::ofstream(defaults.file(), std::ios::binary | std::ios::trunc) << corrupt;
        EXPECT_FALSE(defaults.value("hasPaired")) << corrupt;
        EXPECT_EQ(test::readFile(defaults.file()), corrupt);
    }
    ASSERT_TRUE(defaults.set("hasPaired", true));
    EXPECT_TRUE(defaults.boolValue("hasPaired"));
}

TEST(Defaults, FailedWriteLeavesThePreviousFileIntact) {
    Defaults defaults = Defaults::standard();
    ASSERT_TRUE(defaults.set("hasPaired", true));
    std::string before = test::readFile(defaults.file());

    // A file size limit makes the write fail part-way, for root too.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
    bool written = defaults.set("copied", std::string(1000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(written);
    EXPECT_EQ(test::readFile(defaults.file()), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(defaults.file().parent_path()), {}), 1)
        << "no temporary file is left behind";
}

TEST(Defaults, ConcurrentWritersLoseNoKey) {
    Defaults defaults = Defaults::standard();
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back([i, &defaults] { EXPECT_TRUE(defaults.set("key" + std::to_string(i), i)); });
    }
    for (auto& writer : writers) writer.join();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(defaults.value("key" + std::to_string(i)), i);
}

}  // namespace
}  // namespace kestrow
