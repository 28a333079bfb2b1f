#include "platform/ProcessTrace.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace kestrow {

std::optional<int> tracerPid(std::string_view status) {
    constexpr std::string_view kTracer = "TracerPid:";
    std::istringstream lines{std::string(status)};
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(kTracer)) continue;
        std::string_view value(line);
        value.remove_prefix(kTracer.size());
        value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
        int tracer = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), tracer);
        if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
        return tracer;
    }
    return std::nullopt;
}

bool isTraced(int pid) {
    if (pid <= 0) return false;
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::ostringstream status;
    status << file.rdbuf();
    auto tracer = tracerPid(status.str());
    return tracer && *tracer != 0;
}

}  // namespace kestrow
