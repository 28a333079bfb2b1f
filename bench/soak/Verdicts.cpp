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

std::string signedDecimal(double value) { return (value >= 0 ? "+" : "") + oneDecimal(value); }

bool Verdicts::check(bool passed, const std::string& what) {
    std::printf("  %s %s\n", passed ? "PASS" : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!passed) ++failures_;
    return passed;
}

void Verdicts::figures(const std::string& process, const Figures& before, const Figures& peak, const Figures& after,
                       double memorySlack, double peakBound, std::optional<double> grownWithout) {
    std::printf("  %-6s descriptors %4d / %4d / %4d   resident MB %6.1f / %6.1f / %6.1f   (before / peak / after)\n",
                process.c_str(), before.descriptors, peak.descriptors, after.descriptors, before.megabytes,
                peak.megabytes, after.megabytes);
    if (!check(after.descriptors == before.descriptors,
               process + ": descriptors back to " + std::to_string(before.descriptors) + " (" +
                   std::to_string(after.descriptors) + ")")) {
        std::vector<std::string> stayed;
        std::set_difference(after.targets.begin(), after.targets.end(), before.targets.begin(), before.targets.end(),
                            std::back_inserter(stayed));
        for (const auto& target : stayed) std::printf("    new: %s\n", target.c_str());
    }
    const double grown = after.megabytes - before.megabytes;
    if (grownWithout) {
        check(grown - *grownWithout <= memorySlack,
              process + ": resident memory grew at most " + oneDecimal(memorySlack) + " MB more than without the load (" +
                  signedDecimal(grown) + " MB with it, " + signedDecimal(*grownWithout) + " MB without)");
    } else {
        check(grown <= memorySlack,
              process + ": resident memory back within " + oneDecimal(memorySlack) + " MB (" + oneDecimal(grown) + " MB)");
    }
    check(peak.megabytes <= before.megabytes + peakBound,
          process + ": peak memory within " + oneDecimal(peakBound) + " MB of the start (" +
              oneDecimal(peak.megabytes - before.megabytes) + " MB)");
}

}  // namespace kestrow::bench
