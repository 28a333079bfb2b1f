#include "ProcessFigures.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace kestrow::bench {

namespace {

std::string procFile(pid_t pid, const char* name) {
    return "/proc/" + std::to_string(pid) + "/" + name;
}

// The fields of /proc/<pid>/stat from the state (field 3) on; none once the
// process is gone. The command name before them may hold spaces and parentheses.
std::istringstream statFields(pid_t pid) {
    std::ifstream file(procFile(pid, "stat"));
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto end = stat.rfind(')');
    return std::istringstream(end == std::string::npos ? std::string() : stat.substr(end + 2));
}

// A field of /proc/<pid>/status given in kB ("VmRSS:"), in MB; 0 once the process is gone.
double statusMegabytes(pid_t pid, const std::string& field) {
    std::ifstream status(procFile(pid, "status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) / 1024;
    }
    return 0;
}

}  // namespace

double residentMegabytes(pid_t pid) {
    return statusMegabytes(pid, "VmRSS:");
}

double sharedMegabytes(pid_t pid) {
    return statusMegabytes(pid, "RssShmem:");
}

double cpuSeconds(pid_t pid) {
    std::istringstream fields = statFields(pid);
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

std::vector<std::string> descriptorTargets(pid_t pid) {
    std::vector<std::string> targets;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(procFile(pid, "fd"), error)) {
        std::error_code unreadable;
        const auto target = std::filesystem::read_symlink(entry.path(), unreadable);
        if (!unreadable) targets.push_back(target.string());
    }
    std::sort(targets.begin(), targets.end());
    return targets;
}

Figures figuresOf(pid_t pid) {
    return {openDescriptors(pid), residentMegabytes(pid), sharedMegabytes(pid), {}};
}

Figures settledFigures(pid_t pid, std::chrono::milliseconds limit) {
    constexpr auto look = std::chrono::milliseconds(250);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int descriptors = openDescriptors(pid);
    for (int unchanged = 0; unchanged < 4 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(look);
        const int now = openDescriptors(pid);
        unchanged = now == descriptors ? unchanged + 1 : 0;
        descriptors = now;
    }
    Figures figures = figuresOf(pid);
    figures.targets = descriptorTargets(pid);
    return figures;
}

namespace {

// The parent of a process; 0 once it is gone.
pid_t parentOf(pid_t pid) {
    std::istringstream fields = statFields(pid);
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    return parent;
}

}  // namespace

std::optional<pid_t> descendantNamed(pid_t ancestor, const std::string& command) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        std::ifstream comm(procFile(pid, "comm"));
        std::string shown;
        if (!std::getline(comm, shown) || shown != command) continue;
        for (pid_t up = parentOf(pid); up > 1; up = parentOf(up)) {
            if (up == ancestor) return pid;
        }
    }
    return std::nullopt;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(
                                                  static_cast<double>(values.size()) * fraction))];
}

int benchSeconds(int standard) {
    const char* configured = std::getenv("KESTROW_BENCH_SECONDS");
    return configured && std::atoi(configured) > 0 ? std::atoi(configured) : standard;
}

}  // namespace kestrow::bench
