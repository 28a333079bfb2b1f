#include "agent/AgentCommand.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace kestrow::agent {

namespace {

constexpr std::array<std::string_view, 4> kOrientations = {"portrait", "pud", "landscape-left",
                                                           "landscape-right"};

}  // namespace

double limitHinge(double degrees) {
    if (std::isnan(degrees) || degrees >= 180) return 180;
    return degrees < 0 ? 0 : degrees;
}

// The forms are scanf formats, so a line is read exactly as the host writes it
// ("angle 90.0", "down 12 233") and partial matches fail the same way.
std::optional<AgentCommand> parseCommand(const char* line) {
    double degrees;
    if (std::sscanf(line, "angle %lf", &degrees) == 1) return SetHinge{limitHinge(degrees)};

    char word[32];
    if (std::sscanf(line, "turn %31s", word) == 1) {
        for (auto orientation : kOrientations) {
            if (orientation == word) return Turn{word};
        }
        return std::nullopt;
    }

    float x, y, z;
    if (std::sscanf(line, "gravity %f %f %f", &x, &y, &z) == 3) return SetGravity{x, y, z};

    unsigned page, usage;
    if (std::sscanf(line, "down %u %u", &page, &usage) == 2) return Key{page, usage, true};
    if (std::sscanf(line, "up %u %u", &page, &usage) == 2) return Key{page, usage, false};
    return std::nullopt;
}

}  // namespace kestrow::agent
