#pragma once

#include <span>
#include <string>

namespace kestrow {

// What the command line asks for before either role runs: the role it names
// (simulator identifiers only; the first one picks the host role), the usage
// (-h or --help anywhere), or nothing that can run, with the sentence saying
// which argument is wrong.
struct CommandLine {
    enum class Ask { role, usage, mistake };

    Ask ask = Ask::role;
    std::string mistake = {};

    static CommandLine read(std::span<const char* const> arguments);
};

}  // namespace kestrow
