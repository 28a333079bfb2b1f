#include "client/StreamStatistics.h"

#include <algorithm>
#include <cstdio>

namespace kestrow::client {

namespace {

template <class... Values>
std::string formatted(const char* format, Values... values) {
    char text[96];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

void StreamStatistics::decoded(double decodeMilliseconds,
                               std::optional<double> latencyMilliseconds) {
    ++frames_;
    decode_.add(decodeMilliseconds);
    if (latencyMilliseconds) latency_.add(*latencyMilliseconds);
}

StreamStatistics::Period StreamStatistics::take(std::chrono::duration<double> period) {
    Period taken{.seconds = std::max(period.count(), 1e-9),
                 .framesReceived = received_,
                 .framesDecoded = frames_,
                 .bytes = bytes_,
                 .skipped = skipped_,
                 .decode = decode_,
                 .glassToGlass = latency_,
                 .roundTrip = roundTrip_};
    received_ = 0;
    frames_ = 0;
    bytes_ = 0;
    skipped_ = 0;
    decode_ = {};
    latency_ = {};
    return taken;
}

std::string StreamStatistics::line(const Period& period) {
    const double seconds = period.seconds;
    std::string text =
        formatted("%d frames (%.0f fps), %.1f Mbit/s", period.framesDecoded,
                  period.framesDecoded / seconds, double(period.bytes) * 8 / seconds / 1e6);
    if (period.decode.count > 0) {
        text += formatted(", decode %.1f ms (worst %.1f ms)", period.decode.mean(),
                          period.decode.worst);
    }
    if (period.glassToGlass.count > 0) {
        text += formatted(", glass-to-glass %.0f ms (worst %.0f ms)", period.glassToGlass.mean(),
                          period.glassToGlass.worst);
    }
    if (period.roundTrip) text += formatted(", round trip %.1f ms", *period.roundTrip);
    if (period.skipped > 0) text += formatted(", skipped %d", period.skipped);
    return text;
}

}  // namespace kestrow::client
