#include <gtest/gtest.h>

#include <cmath>

#include "agent/AgentCommand.h"

namespace kestrow::agent {
namespace {

std::string describe(const std::optional<AgentCommand>& command) {
    if (!command) return "none";
    return std::visit(
        [](const auto& c) -> std::string {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, SetHinge>) return "hinge " + std::to_string(c.degrees);
            if constexpr (std::is_same_v<T, Turn>) return "turn " + c.orientation;
            if constexpr (std::is_same_v<T, SetGravity>) {
                return "gravity " + std::to_string(c.x) + " " + std::to_string(c.y) + " " +
                       std::to_string(c.z);
            }
            if constexpr (std::is_same_v<T, Key>) {
                return (c.down ? "down " : "up ") + std::to_string(c.page) + " " +
                       std::to_string(c.usage);
            }
        },
        *command);
}

TEST(AgentCommand, ReadsEachFormAndIgnoresTheRest) {
    const std::pair<const char*, std::string> cases[] = {
        {"angle 90\n", "hinge 90.000000"},
        {"angle 90.0", "hinge 90.000000"},
        {"angle -5\n", "hinge 0.000000"},
        {"angle 200\n", "hinge 180.000000"},
        {"angle 180\n", "hinge 180.000000"},
        {"angle nan\n", "hinge 180.000000"},
        {"angle -inf\n", "hinge 0.000000"},
        {"angle\n", "none"},
        {"angle x\n", "none"},
        {"turn portrait\n", "turn portrait"},
        {"turn pud\n", "turn pud"},
        {"turn landscape-right", "turn landscape-right"},
        {"turn sideways\n", "none"},
        {"turn Portrait\n", "none"},
        {"gravity 0 -1 0\n", "gravity 0.000000 -1.000000 0.000000"},
        {"gravity 0 -1\n", "none"},
        {"down 12 233\n", "down 12 233"},
        {"up 12 233\n", "up 12 233"},
        {"down 12\n", "none"},
        {"hinge 90\n", "none"},
        {"", "none"},
        {"\xff\xfe\x01", "none"},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(describe(parseCommand(line)), expected) << line;
}

TEST(AgentCommand, AWordLongerThanItsBufferIsReadCutShortAndRefused) {
    // The word buffer holds 31 characters. A word far longer than the stack frame
    // around it must be cut, not copied over it (the sanitizer build, and in the
    // plain build the crash, tell).
    for (std::size_t length : {31, 32, 4096}) {
        const std::string line = "turn " + std::string(length, 'p') + "\n";
        EXPECT_FALSE(parseCommand(line.c_str())) << length;
    }
}

}  // namespace
}  // namespace kestrow::agent
