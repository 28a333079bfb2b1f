#include "app/CommandLine.h"

#include <string_view>

#include "pairing/ProcessGlobals.h"

namespace kestrow {

CommandLine CommandLine::read(std::span<const char* const> arguments) {
    CommandLine result;
    for (const char* argument : arguments) {
        const std::string_view word = argument ? argument : "";
        if (word == "-h" || word == "--help") return {.ask = Ask::usage};
        if (isUUIDShaped(word) || result.ask == Ask::mistake) continue;
        result.ask = Ask::mistake;
        result.mistake = word.starts_with('-')
                             ? "kestrow: unknown option \"" + std::string(word) + "\""
                             : "kestrow: \"" + std::string(word) +
                                   "\" is not a simulator's identifier (a UDID such as "
                                   "5B1E4C1A-37A2-4F5E-9C11-0A3D2C9B8E71)";
    }
    return result;
}

}  // namespace kestrow
