#include "viewer/StatisticsPanel.h"

#include <cstdio>

namespace kestrow::viewer {

namespace {

constexpr const char* unknown = "—";

template <class... Values>
std::string figure(const char* format, Values... values) {
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

std::string perSecond(int count, double seconds) {
    return figure("%.0f fps", count / seconds);
}

// A mean with its worst, or "—" without a measurement.
std::string spread(const client::Spread& measured, const char* format) {
    return measured.count > 0 ? figure(format, measured.mean(), measured.worst) : unknown;
}

}  // namespace

std::vector<PanelRow> statisticsRows(const std::optional<client::StreamStatistics::Period>& stream,
                                     const std::optional<DrawStatistics::Period>& drawing,
                                     std::optional<PixelSize> resolution) {
    const auto ofStream = [&](auto value) { return stream ? value(*stream) : unknown; };
    const auto ofDrawing = [&](auto value) { return drawing ? value(*drawing) : unknown; };
    using StreamPeriod = client::StreamStatistics::Period;
    using DrawPeriod = DrawStatistics::Period;
    return {
        {"Resolution",
         resolution ? std::to_string(resolution->width) + " × " + std::to_string(resolution->height)
                    : unknown},
        {"Received", ofStream([](const StreamPeriod& period) {
             return perSecond(period.framesReceived, period.seconds);
         })},
        {"Decoded", ofStream([](const StreamPeriod& period) {
             return perSecond(period.framesDecoded, period.seconds);
         })},
        {"Drawn", ofDrawing([](const DrawPeriod& period) {
             return perSecond(period.draw.count, period.seconds);
         })},
        {"Skipped",
         ofStream([](const StreamPeriod& period) { return figure("%d", period.skipped); })},
        {"Replaced",
         ofDrawing([](const DrawPeriod& period) { return figure("%d", period.replaced); })},
        {"Bit rate", ofStream([](const StreamPeriod& period) {
             return figure("%.1f Mbit/s", double(period.bytes) * 8 / period.seconds / 1e6);
         })},
        {"Decode", ofStream([](const StreamPeriod& period) {
             return spread(period.decode, "%.1f ms (worst %.1f)");
         })},
        {"Draw", ofDrawing([](const DrawPeriod& period) {
             return spread(period.draw, "%.1f ms (worst %.1f)");
         })},
        {"Round trip", ofStream([](const StreamPeriod& period) {
             return period.roundTrip ? figure("%.1f ms", *period.roundTrip) : unknown;
         })},
        {"Glass to glass", ofDrawing([](const DrawPeriod& period) {
             return spread(period.glassToGlass, "%.0f ms (worst %.0f)");
         })},
    };
}

}  // namespace kestrow::viewer
