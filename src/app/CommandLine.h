#pragma once

#include <span>

namespace kestrow {

// What the command line asks for before either role runs: the usage (-h or
// --help anywhere), or a role. Every other argument is passed over: the first
// simulator identifier among them picks the host role, and a launcher's own
// flag pair before it is ignored.
struct CommandLine {
    enum class Ask { role, usage };

    Ask ask = Ask::role;

    static CommandLine read(std::span<const char* const> arguments);
};

}  // namespace kestrow
