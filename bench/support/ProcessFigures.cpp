#include "ProcessFigures.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace kestrow::bench {

namespace {

std::string procFile(pid_t pid, const char* name) { return "/proc/" + std::to_string(pid) + "/" + name; }

}  // namespace

double residentMegabytes(pid_t pid) {
    std::ifstream status(procFile(pid, "status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}

double cpuSeconds(pid_t pid) {
    std::ifstream file(procFile(pid, "stat"));
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses: the fields start after the last ')'.
    const auto end = stat.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    // state is field 3; utime and stime are fields 14 and 15.
    for (int number = 3; number < 14 && fields >> field; ++number) {
    }
    unsigned long long user = 0, system = 0;
    if (!(fields >> user >> system)) return 0;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int openDescriptors(pid_t pid) {
    std::error_code error;
    std::filesystem::directory_iterator entries(procFile(pid, "fd"), error);
    if (error) return 0;
    return static_cast<int>(std::distance(entries, std::filesystem::directory_iterator()));
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(static_cast<double>(values.size()) * fraction))];
}

int benchSeconds(int standard) {
    const char* configured = std::getenv("KESTROW_BENCH_SECONDS");
    return configured && std::atoi(configured) > 0 ? std::atoi(configured) : standard;
}

}  // namespace kestrow::bench
