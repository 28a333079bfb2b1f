#pragma once

#include <sys/types.h>

#include <cstddef>
#include <vector>

namespace kestrow::bench {

// What /proc says about a running process; 0 for each once it is gone.
double residentMegabytes(pid_t pid);  // VmRSS
double cpuSeconds(pid_t pid);         // user and system time so far
int openDescriptors(pid_t pid);       // entries of /proc/<pid>/fd

// The value at `fraction` (0.5 for the median, 1 for the worst) of the sorted
// values; 0 for none.
double percentile(std::vector<double> values, double fraction);

// KESTROW_BENCH_SECONDS, else `standard`.
int benchSeconds(int standard);

}  // namespace kestrow::bench
