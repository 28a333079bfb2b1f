#include "platform/ComputerName.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "platform/linux/BusConnection.h"
#include "shared/Utf8.h"

namespace kestrow {

namespace {

// The longest DNS-SD instance name label.
constexpr std::size_t maximumBytes = 63;

std::string prettyHostnameFromHostnamed(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    BusConnection bus(BusConnection::Bus::system, deadline);
    auto reply = bus.call(bus.newCall("org.freedesktop.hostname1", "/org/freedesktop/hostname1",
                                      "org.freedesktop.DBus.Properties", "Get", "ss",
                                      "org.freedesktop.hostname1", "PrettyHostname"),
                          deadline);
    const char* name = nullptr;
    if (!reply || sd_bus_message_read(reply.message.get(), "v", "s", &name) < 0 || !name) return {};
    return name;
}

// The value of a shell-style assignment's right side: quoted with '...' or "..." (where a
// backslash keeps the next character), or bare up to white space (a comment may follow).
std::string shellValue(std::string_view text) {
    std::string value;
    std::optional<char> quote;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == *quote) {
                quote.reset();
            } else if (c == '\\' && *quote == '"' && i + 1 < text.size()) {
                value += text[++i];
            } else {
                value += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '\\' && i + 1 < text.size()) {
            value += text[++i];
        } else if (c == ' ' || c == '\t') {
            break;
        } else {
            value += c;
        }
    }
    return value;
}

std::string prettyHostnameFromMachineInfo(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line, found;
    constexpr std::string_view key = "PRETTY_HOSTNAME=";
    while (std::getline(in, line)) {
        std::string_view text = line;
        text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
        // The last assignment wins, as in the shell.
        if (text.starts_with(key)) found = shellValue(text.substr(key.size()));
    }
    return found;
}

// text cut to at most limit bytes, before a character that would not fit whole.
std::string cutAtCharacter(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

}  // namespace

std::string computerName(const ComputerNameSources& sources) {
    std::string name = prettyHostnameFromHostnamed(sources.callLimit);
    if (name.empty()) name = prettyHostnameFromMachineInfo(sources.machineInfo);
    if (name.empty()) name = hostName();
    return cutAtCharacter(repairedUTF8(name), maximumBytes);
}

std::string computerName() {
    return computerName(ComputerNameSources{});
}

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace kestrow
