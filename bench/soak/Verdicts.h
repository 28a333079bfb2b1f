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
    // the checks that its own descriptors came back exactly, its own memory came
    // back within `memorySlack` MB and its peak memory stayed within `peakBound`
    // MB of where it started; "own" leaves out the device's screen
    // surfaces a streaming host maps, which the device adds as it pleases. A
    // process that grows by itself meanwhile is judged by what the run added to
    // `grownWithout`, its own growth (ownGrowth) in as long a time without the
    // run's load.
    static double ownGrowth(const Figures& before, const Figures& after);
    void figures(const std::string& process, const Figures& before, const Figures& peak,
                 const Figures& after, double memorySlack, double peakBound,
                 std::optional<double> grownWithout = std::nullopt);

  private:
    int failures_ = 0;
};

// The device's screen surfaces a streaming host maps: the device adds one to a
// screen's ring when its reader falls behind and never takes one back, and each
// becomes resident as the host first reads it. A process is judged on what is
// its own: descriptors besides them, and memory besides shared memory (the
// surfaces are a host's only shared memory).
int surfacesOf(const Figures& figures);
double ownMegabytes(const Figures& figures);

// "12.3" with one decimal.
std::string oneDecimal(double value);
// "+12.3" or "-12.3".
std::string signedDecimal(double value);

}  // namespace kestrow::bench
