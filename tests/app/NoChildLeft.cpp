// Fails the run when a test has left a child process of this one behind, running
// or as a zombie that nobody reaped.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace kestrow::test {

namespace {

// "pid (name) state" of every process whose parent is this process.
std::vector<std::string> children() {
    std::vector<std::string> found;
    for (const auto& process : processes()) {
        if (process.parent == ::getpid()) {
            found.push_back(std::to_string(process.pid) + " (" + process.name + ") " +
                            process.state);
        }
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
