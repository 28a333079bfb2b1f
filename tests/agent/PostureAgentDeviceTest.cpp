#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SimkitFixture.h"
#include "agent/GravityState.h"
#include "support/TestSupport.h"

namespace kestrow::agent {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

std::string agentPath() {
    return test::buildDir() / "libexec" / "kestrow" / "posture-agent";
}

// The agent inside a booted stand-in foldable, started as the streaming host does.
TEST(PostureAgentInDevice, DrivesTheFoldableAndReportsItsHinge) {
    test::BootedDevice duo("iPhone Duo");  // the foldable, model "iPhone-Duo"
    fs::path output = test::testRoot() / "agent.out";
    test::Child agent({.arguments = {test::xcrunPath(), "simctl", "spawn", duo.udid(), agentPath()},
                       .pipeInput = true,
                       .output = output});

    ASSERT_TRUE(agent.write("angle 200\n"));
    EXPECT_TRUE(test::eventually([&] {
        return test::readFile(output).find("hinge 180.0\n") != std::string::npos;
    })) << test::readFile(output);

    ASSERT_TRUE(agent.write("gravity 0 -1 0\n"));
    std::string expected = "com.kestrow.gravity " + std::to_string(gravityState(0, -1, 0)) + "\n";
    EXPECT_TRUE(test::eventually([&] {
        return test::xcrun(
                   {"simctl", "spawn", duo.udid(), "notifyutil", "-g", "com.kestrow.gravity"})
                   .out == expected;
    }));

    agent.closeInput();
    EXPECT_EQ(agent.wait(10s), 0);
    std::string lines = test::readFile(output);
    for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos;
         start = end + 1) {
        EXPECT_TRUE(lines.compare(start, 6, "hinge ") == 0)
            << "only hinge lines on standard output: " << lines;
    }
}

TEST(PostureAgentInDevice, FailsOutsideADevice) {
    fs::path output = test::testRoot() / "agent.out";
    test::Child agent({.arguments = {agentPath()}, .pipeInput = true, .output = output});
    EXPECT_EQ(agent.wait(10s), 1);
    EXPECT_EQ(test::readFile(output), "This iOS version changed its input interfaces\n");
}

}  // namespace
}  // namespace kestrow::agent
