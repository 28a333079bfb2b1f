#include "catalogue/ProcessTrace.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "catalogue/Decimal.h"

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
        auto tracer = parseDecimal<int>(value);
        return tracer && *tracer != 0;
    }
    return false;
}

}  // namespace kestrow
