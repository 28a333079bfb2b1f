#include "viewer/DrawStatistics.h"

#include <algorithm>
#include <cstdio>

namespace kestrow::viewer {

void DrawStatistics::onScreen(std::optional<double> glassToGlassMilliseconds) {
    if (glassToGlassMilliseconds) glassToGlass_.add(*glassToGlassMilliseconds);
}

std::string DrawStatistics::line(std::chrono::duration<double> period) {
    char text[192];
    const double seconds = std::max(period.count(), 1e-9);
    int length = std::snprintf(text, sizeof text, "drawn %.0f fps", draw_.count / seconds);
    auto append = [&](const char* format, auto... values) {
        length += std::snprintf(text + length, sizeof text - length, format, values...);
    };
    if (draw_.count > 0) append(", draw %.1f ms (worst %.1f ms)", draw_.mean(), draw_.worst);
    if (glassToGlass_.count > 0) {
        append(", to the screen %.0f ms (worst %.0f ms)", glassToGlass_.mean(),
               glassToGlass_.worst);
    }
    if (replaced_ > 0) append(", replaced %d", replaced_);
    *this = {};
    return text;
}

}  // namespace kestrow::viewer
