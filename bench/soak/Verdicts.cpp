#include "Verdicts.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

namespace kestrow::bench {

std::string oneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string signedDecimal(double value) {
    return (value >= 0 ? "+" : "") + oneDecimal(value);
}

bool Verdicts::check(bool passed, const std::string& what) {
    std::printf("  %s %s\n", passed ? "PASS" : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!passed) ++failures_;
    return passed;
}

int surfacesOf(const Figures& figures) {
    return static_cast<int>(std::count_if(
        figures.targets.begin(), figures.targets.end(),
        [](const auto& target) { return target.starts_with("/memfd:kestrow-surface"); }));
}

double ownMegabytes(const Figures& figures) {
    return figures.megabytes - figures.shared;
}

double Verdicts::ownGrowth(const Figures& before, const Figures& after) {
    return ownMegabytes(after) - ownMegabytes(before);
}

void Verdicts::figures(const std::string& process, const Figures& before, const Figures& peak,
                       const Figures& after, double memorySlack, double peakBound,
                       std::optional<double> grownWithout) {
    std::printf(
        "  %-6s descriptors %4d / %4d / %4d   resident MB %6.1f / %6.1f / %6.1f   (before / peak / "
        "after)\n",
        process.c_str(), before.descriptors, peak.descriptors, after.descriptors, before.megabytes,
        peak.megabytes, after.megabytes);
    const int surfacesBefore = surfacesOf(before), surfacesAfter = surfacesOf(after);
    if (surfacesBefore || surfacesAfter || before.shared || after.shared) {
        std::printf(
            "         of them screen surfaces %d / %d, %.1f / %.1f MB shared   (before / after)\n",
            surfacesBefore, surfacesAfter, before.shared, after.shared);
    }
    const int ownBefore = before.descriptors - surfacesBefore,
              ownAfter = after.descriptors - surfacesAfter;
    if (!check(ownAfter == ownBefore, process + ": descriptors besides screen surfaces back to " +
                                          std::to_string(ownBefore) + " (" +
                                          std::to_string(ownAfter) + ")")) {
        std::vector<std::string> stayed;
        std::set_difference(after.targets.begin(), after.targets.end(), before.targets.begin(),
                            before.targets.end(), std::back_inserter(stayed));
        for (const auto& target : stayed) std::printf("    new: %s\n", target.c_str());
    }
    const double grown = ownGrowth(before, after);
    if (grownWithout) {
        check(grown - *grownWithout <= memorySlack,
              process + ": own resident memory grew at most " + oneDecimal(memorySlack) +
                  " MB more than without the load (" + signedDecimal(grown) + " MB with it, " +
                  signedDecimal(*grownWithout) + " MB without)");
    } else {
        check(grown <= memorySlack, process + ": own resident memory back within " +
                                        oneDecimal(memorySlack) + " MB (" + signedDecimal(grown) +
                                        " MB)");
    }
    // The peak counts all of it: a bound that surfaces added meanwhile only tighten.
    check(peak.megabytes <= before.megabytes + peakBound,
          process + ": peak memory within " + oneDecimal(peakBound) + " MB of the start (" +
              oneDecimal(peak.megabytes - before.megabytes) + " MB)");
}

}  // namespace kestrow::bench
