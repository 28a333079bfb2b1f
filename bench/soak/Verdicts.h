#pragma once

#include <optional>
#include <string>

#include "ProcessFigures.h"

namespace kestrow::bench {

// The checks of a run, each printed as it is made: "PASS" or "FAIL" and what
// was checked, with the figures that decided it.
class Verdicts {
public:
    bool check(bool passed, const std::string& what);
    int failures() const { return failures_; }

    // A process's descriptors and memory before, at the peak and after a run, and
    // the checks that its descriptors came back exactly, its memory came back
    // within `memorySlack` MB and its peak memory stayed within `peakBound` MB of
    // where it started. A process that grows by itself meanwhile is judged by
    // what the run added to `grownWithout`, its growth in as long a time without
    // the run's load.
    void figures(const std::string& process, const Figures& before, const Figures& peak, const Figures& after,
                 double memorySlack, double peakBound, std::optional<double> grownWithout = std::nullopt);

private:
    int failures_ = 0;
};

// "12.3" with one decimal.
std::string oneDecimal(double value);
// "+12.3" or "-12.3".
std::string signedDecimal(double value);

}  // namespace kestrow::bench
