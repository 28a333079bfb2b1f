#include "headset/CommandLine.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "headset/Arguments.h"
#include "shared/Pairing.h"

namespace kestrow::headset {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// KESTROW_PAIRING_KEY's key; nothing when it is not set.
std::optional<PreSharedKey> keyVariable() {
    const char* text = std::getenv("KESTROW_PAIRING_KEY");
    if (!text) return std::nullopt;
    const std::string_view hex = text;
    PreSharedKey key{};
    const std::string problem = "KESTROW_PAIRING_KEY must have the " +
                                std::to_string(key.size() * 2) + " hexadecimal digits of a key.";
    if (hex.size() != key.size() * 2) throw UsageError(problem);
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int high = hexDigit(hex[2 * i]), low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) throw UsageError(problem);
        key[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return key;
}

// Takes deploy's --to options, those after the command word, out of arguments.
std::vector<std::string> takeTargets(std::vector<std::string>& arguments) {
    static const std::vector<std::string_view> valued = {"--code", "--to",  "--udid",
                                                         "--wait", "--hub", "--limit"};
    std::size_t at = 0;
    while (at < arguments.size() && arguments[at].starts_with("-") && arguments[at] != "-") {
        at += std::find(valued.begin(), valued.end(), arguments[at]) != valued.end() ? 2 : 1;
    }
    std::vector<std::string> targets;
    if (at >= arguments.size() || arguments[at] != "deploy") return targets;
    for (std::size_t i = at + 1; i < arguments.size();) {
        std::optional<std::string> target;
        if (arguments[i] == "--to") {
            if (i + 1 < arguments.size()) target = arguments[i + 1];
            arguments.erase(
                arguments.begin() + static_cast<long>(i),
                arguments.begin() + static_cast<long>(std::min(i + 2, arguments.size())));
        } else if (arguments[i].starts_with("--to=")) {
            target = arguments[i].substr(5);
            arguments.erase(arguments.begin() + static_cast<long>(i));
        } else {
            ++i;
            continue;
        }
        if (!target || target->empty())
            throw UsageError("--to of deploy needs a simulator's name or UDID");
        targets.push_back(*target);
    }
    return targets;
}

}  // namespace

void hideCode(std::span<char*> arguments) {
    auto overwrite = [](char* value) {
        for (; *value; ++value) *value = '*';
    };
    // The code parse finds need not follow --code: flags and deploy's targets are
    // taken out first ("--code -v CODE"). Every argument that is that code goes.
    std::optional<std::string> code;
    try {
        code = CommandLine::parse({arguments.begin(), arguments.end()}).code;
    } catch (const UsageError&) {
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--code" && i + 1 < arguments.size()) {
            overwrite(arguments[++i]);
        } else if (argument.starts_with("--code=")) {
            overwrite(arguments[i] + 7);
        } else if (code && !code->empty() && argument == *code) {
            overwrite(arguments[i]);
        }
    }
}

Announcer::Endpoint endpointArgument(const std::string& text) {
    const std::string problem =
        "--to needs HOST:PORT, such as 127.0.0.1:50123 or [::1]:50123, not \"" + text + "\"";
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) throw UsageError(problem);
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') throw UsageError(problem);
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        throw UsageError(problem);  // an IPv6 address needs its brackets
    }
    const long port = wholeArgument(text.substr(colon + 1), "The port of --to", 1, 65535);
    return {host, static_cast<std::uint16_t>(port)};
}

CommandLine CommandLine::parse(std::vector<std::string> arguments) {
    CommandLine line;
    line.help = takeFlag(arguments, {"-h", "--help"});
    line.verbose = takeFlag(arguments, {"-v", "--verbose"});
    line.targets = takeTargets(arguments);
    line.code = takeOption(arguments, "code");
    if (auto to = takeOption(arguments, "to")) line.to = endpointArgument(*to);
    line.udid = takeOption(arguments, "udid");
    if (line.udid && line.udid->empty()) throw UsageError("--udid needs a simulator's identifier");
    if (auto wait = takeOption(arguments, "wait"))
        line.wait = secondsArgument(*wait, "--wait", true);
    line.words = std::move(arguments);
    if (!line.words.empty() && line.words[0].starts_with("-") && line.words[0] != "-") {
        throw UsageError(line.words[0] + " is no option");
    }
    return line;
}

const std::string& CommandLine::command() const {
    static const std::string none;
    return words.empty() ? none : words[0];
}

PreSharedKey CommandLine::key(const char* environment) const {
    std::optional<std::string> given = code;
    if (!given && environment) given = environment;
    if (!given) {
        if (auto key = keyVariable()) return *key;
    }
    if (!given || given->empty()) {
        throw UsageError(
            "No pairing code: give the code Kestrow shows on the Mac with --code or KESTROW_CODE.");
    }
    const std::string normalized = Pairing::normalize(*given);
    if (normalized.size() != Pairing::codeLength) {
        // The code is a secret: say what is wrong with it without repeating it.
        throw UsageError("The pairing code must have 8 characters from " +
                         std::string(Pairing::alphabet) + "; the one given has " +
                         std::to_string(normalized.size()) + ".");
    }
    return Pairing::key(normalized);
}

}  // namespace kestrow::headset
