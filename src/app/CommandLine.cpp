#include "app/CommandLine.h"

#include <string_view>

namespace kestrow {

CommandLine CommandLine::read(std::span<const char* const> arguments) {
    for (const char* argument : arguments) {
        const std::string_view word = argument ? argument : "";
        if (word == "-h" || word == "--help") return {.ask = Ask::usage};
    }
    return {};
}

}  // namespace kestrow
