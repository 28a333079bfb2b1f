// Fails the run when a test has left a child process of this one behind, running
// or as a zombie that nobody reaped.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace kestrow::test {

namespace {

// The text of /proc/<pid>/stat, or nothing when the process is gone: processes of
// other tests end while the folder is read, and a read of a vanished process fails.
std::string readStat(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[1024];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// "pid (name)" of every process whose parent is this process.
std::vector<std::string> children() {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = readStat(entry.path() / "stat");
        // pid (name) state ppid ...; the name may hold spaces and parentheses.
        auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid()) found.push_back(stat.substr(0, close + 1) + " " + state);
    }
    return found;
}

class NoChildLeft : public ::testing::Environment {
    void TearDown() override {
        auto left = children();
        std::string list;
        for (const auto& child : left) list += "\n  " + child;
        EXPECT_TRUE(left.empty()) << "child processes left behind:" << list;
    }
};

[[maybe_unused]] const auto* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new NoChildLeft);

}  // namespace

}  // namespace kestrow::test
