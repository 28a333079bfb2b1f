// The posture agent's command lines. A command read is within its limits, and
// written again in the host's form it reads as the same command.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>

#include "Require.h"
#include "agent/AgentCommand.h"

using namespace kestrow::agent;
using kestrow::fuzz::require;

namespace {

bool same(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

std::string written(const AgentCommand& command) {
    char line[160];
    if (auto* hinge = std::get_if<SetHinge>(&command)) {
        std::snprintf(line, sizeof line, "angle %.17g\n", hinge->degrees);
    } else if (auto* turn = std::get_if<Turn>(&command)) {
        std::snprintf(line, sizeof line, "turn %s\n", turn->orientation.c_str());
    } else if (auto* gravity = std::get_if<SetGravity>(&command)) {
        std::snprintf(line, sizeof line, "gravity %.9g %.9g %.9g\n", gravity->x, gravity->y,
                      gravity->z);
    } else {
        const auto& key = std::get<Key>(command);
        std::snprintf(line, sizeof line, "%s %u %u\n", key.down ? "down" : "up", key.page,
                      key.usage);
    }
    return line;
}

bool sameCommand(const AgentCommand& a, const AgentCommand& b) {
    if (a.index() != b.index()) return false;
    if (auto* hinge = std::get_if<SetHinge>(&a))
        return hinge->degrees == std::get<SetHinge>(b).degrees;
    if (auto* turn = std::get_if<Turn>(&a))
        return turn->orientation == std::get<Turn>(b).orientation;
    if (auto* gravity = std::get_if<SetGravity>(&a)) {
        const auto& other = std::get<SetGravity>(b);
        return same(gravity->x, other.x) && same(gravity->y, other.y) && same(gravity->z, other.z);
    }
    const auto& key = std::get<Key>(a);
    const auto& other = std::get<Key>(b);
    return key.page == other.page && key.usage == other.usage && key.down == other.down;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The agent reads lines as C strings: what follows a NUL is not part of one.
    const std::string line(reinterpret_cast<const char*>(data), size);
    auto command = parseCommand(line.c_str());
    if (!command) return 0;
    if (auto* hinge = std::get_if<SetHinge>(&*command)) {
        require(hinge->degrees >= 0 && hinge->degrees <= 180, "a hinge angle within 0 to 180");
    }
    if (auto* turn = std::get_if<Turn>(&*command)) {
        const std::string& word = turn->orientation;
        require(word == "portrait" || word == "pud" || word == "landscape-left" ||
                    word == "landscape-right",
                "a known orientation");
    }
    auto again = parseCommand(written(*command).c_str());
    require(again && sameCommand(*command, *again), "a command written again reads the same");
    return 0;
}
