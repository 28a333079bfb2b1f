#pragma once

#include <optional>
#include <string>
#include <variant>

namespace kestrow::agent {

struct SetHinge {
    double degrees;  // already limited to 0…180
};
struct Turn {
    std::string orientation;  // "portrait", "pud", "landscape-left" or "landscape-right"
};
struct SetGravity {
    float x, y, z;
};
struct Key {
    unsigned page;
    unsigned usage;
    bool down;
};

using AgentCommand = std::variant<SetHinge, Turn, SetGravity, Key>;

// One input line against the forms "angle %lf", "turn %31s", "gravity %f %f %f",
// "down %u %u", "up %u %u", in that order: the first form that reads all its values
// wins. Anything else, and a turn to an unknown orientation, is no command.
std::optional<AgentCommand> parseCommand(const char* line);

// Below 0 becomes 0; 180 and above, and NaN, become 180.
double limitHinge(double degrees);

}  // namespace kestrow::agent
