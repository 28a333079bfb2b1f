#include "platform/ProcessTrace.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <string_view>

namespace kestrow {

bool isTraced(int pid) {
    if (pid <= 0) return false;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    constexpr std::string_view kTracer = "TracerPid:";
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with(kTracer)) continue;
        std::string_view value(line);
        value.remove_prefix(kTracer.size());
        value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
        int tracer = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), tracer);
        return error == std::errc() && end == value.data() + value.size() && tracer != 0;
    }
    return false;
}

}  // namespace kestrow
