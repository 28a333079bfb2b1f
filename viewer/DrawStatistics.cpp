#include "viewer/DrawStatistics.h"

#include <algorithm>
#include <cstdio>

namespace kestrow::viewer {

void DrawStatistics::onScreen(std::optional<double> glassToGlassMilliseconds) {
    if (glassToGlassMilliseconds) glassToGlass_.add(*glassToGlassMilliseconds);
}

DrawStatistics::Period DrawStatistics::take(std::chrono::duration<double> period) {
    const Period taken{std::max(period.count(), 1e-9), draw_, glassToGlass_, replaced_};
    *this = {};
    return taken;
}

std::string DrawStatistics::line(const Period& period) {
    char text[192];
    int length =
        std::snprintf(text, sizeof text, "drawn %.0f fps", period.draw.count / period.seconds);
    auto append = [&](const char* format, auto... values) {
        length += std::snprintf(text + length, sizeof text - length, format, values...);
    };
    if (period.draw.count > 0)
        append(", draw %.1f ms (worst %.1f ms)", period.draw.mean(), period.draw.worst);
    if (period.glassToGlass.count > 0) {
        append(", to the screen %.0f ms (worst %.0f ms)", period.glassToGlass.mean(),
               period.glassToGlass.worst);
    }
    if (period.replaced > 0) append(", replaced %d", period.replaced);
    return text;
}

}  // namespace kestrow::viewer
