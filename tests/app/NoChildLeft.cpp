// Fails the run when a test has left a child process of this one behind, running
// or as a zombie that nobody reaped.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kestrow::test {

namespace {

// "pid (name)" of every process whose parent is this process.
std::vector<std::string> children() {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), {});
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
