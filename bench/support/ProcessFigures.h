#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kestrow::bench {

// What /proc says about a running process; 0 for each once it is gone.
double residentMegabytes(pid_t pid);  // VmRSS
double sharedMegabytes(pid_t pid);    // RssShmem: the resident part of shared memory it maps
double cpuSeconds(pid_t pid);         // user and system time so far
int openDescriptors(pid_t pid);       // entries of /proc/<pid>/fd

// What the open descriptors of a process refer to ("socket:[…]", "/memfd:…"), sorted.
std::vector<std::string> descriptorTargets(pid_t pid);

// Open descriptors and resident memory of a process at one moment.
struct Figures {
    int descriptors = 0;
    double megabytes = 0;
    double shared = 0;  // MB of that in shared memory, such as a device's screen surfaces
    std::vector<std::string> targets;  // what the descriptors refer to, when asked for
};
Figures figuresOf(pid_t pid);  // without targets
// The same once its descriptors have stopped moving (one count for a second),
// looking for at most `limit`: connections that just ended may still be closing.
Figures settledFigures(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(10));

// A process started, directly or not, by `ancestor` whose command name (as
// /proc/<pid>/comm shows it, at most 15 bytes) is `command`.
std::optional<pid_t> descendantNamed(pid_t ancestor, const std::string& command);

// The value at `fraction` (0.5 for the median, 1 for the worst) of the sorted
// values; 0 for none.
double percentile(std::vector<double> values, double fraction);

// KESTROW_BENCH_SECONDS, else `standard`.
int benchSeconds(int standard);

}  // namespace kestrow::bench
