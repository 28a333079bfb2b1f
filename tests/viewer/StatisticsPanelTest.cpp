#include <gtest/gtest.h>

#include <chrono>

#include "viewer/LatencyGraph.h"
#include "viewer/NotesOverlay.h"
#include "viewer/StatisticsPanel.h"

namespace kestrow::viewer {
namespace {

using namespace std::chrono_literals;

client::Spread spreadOf(std::initializer_list<double> values) {
    client::Spread spread;
    for (double value : values) spread.add(value);
    return spread;
}

std::string valueOf(const std::vector<PanelRow>& rows, const std::string& label) {
    for (const auto& row : rows) {
        if (row.label == label) return row.value;
    }
    ADD_FAILURE() << "no row " << label;
    return {};
}

TEST(StatisticsPanel, LabelsEachFigureOfAPeriod) {
    const client::StreamStatistics::Period stream{.seconds = 0.5,
                                                  .framesReceived = 30,
                                                  .framesDecoded = 29,
                                                  .bytes = 250'000,
                                                  .skipped = 1,
                                                  .decode = spreadOf({2, 3}),
                                                  .glassToGlass = spreadOf({30}),
                                                  .roundTrip = 0.8};
    const DrawStatistics::Period drawing{.seconds = 0.5,
                                         .draw = spreadOf({1, 1, 1.6}),
                                         .glassToGlass = spreadOf({40, 50}),
                                         .replaced = 2};
    const auto rows = statisticsRows(stream, drawing, PixelSize{1179, 2556});
    const std::vector<PanelRow> expected = {
        {"Resolution", "1179 × 2556"},
        {"Received", "60 fps"},
        {"Decoded", "58 fps"},
        {"Drawn", "6 fps"},
        {"Skipped", "1"},
        {"Replaced", "2"},
        {"Bit rate", "4.0 Mbit/s"},
        {"Decode", "2.5 ms (worst 3.0)"},
        {"Draw", "1.2 ms (worst 1.6)"},
        {"Round trip", "0.8 ms"},
        {"Glass to glass", "45 ms (worst 50)"},
    };
    EXPECT_EQ(rows, expected);
}

TEST(StatisticsPanel, WhatCannotBeKnownIsADash) {
    // Before the first period, and a period without pongs, stamps or pictures drawn.
    const auto before = statisticsRows(std::nullopt, std::nullopt, std::nullopt);
    for (const auto& row : before) EXPECT_EQ(row.value, "—") << row.label;
    client::StreamStatistics::Period stream;
    stream.seconds = 1;
    DrawStatistics::Period drawing;
    drawing.seconds = 1;
    const auto quiet = statisticsRows(stream, drawing, PixelSize{10, 20});
    for (const char* unknown : {"Decode", "Draw", "Round trip", "Glass to glass"})
        EXPECT_EQ(valueOf(quiet, unknown), "—") << unknown;
    EXPECT_EQ(valueOf(quiet, "Received"), "0 fps");
    EXPECT_EQ(valueOf(quiet, "Skipped"), "0");
}

TEST(StatisticsPanel, TheGraphKeepsTheLastTenSeconds) {
    LatencyGraph graph;
    const auto start = LatencyGraph::Clock::time_point{} + 1h;
    for (int second = 0; second <= 12; ++second) graph.add(20 + second, start + second * 1s);
    const auto samples = graph.samples(start + 12s);
    ASSERT_EQ(samples.size(), 11u);
    EXPECT_DOUBLE_EQ(samples.front().secondsAgo, 10);
    EXPECT_DOUBLE_EQ(samples.front().milliseconds, 22);
    EXPECT_DOUBLE_EQ(samples.back().secondsAgo, 0);
    EXPECT_TRUE(graph.samples(start + 30s).empty()) << "nothing shown lately";
}

TEST(NotesOverlay, NotesFadeAfterFiveSecondsButTheNewestStays) {
    NotesOverlay notes;
    const auto start = NotesOverlay::Clock::time_point{} + 1h;
    notes.add("first", start);
    notes.add("second", start + 1s);
    using Shown = NotesOverlay::Shown;
    EXPECT_EQ(notes.shown(start + 4s), (std::vector<Shown>{{"first", 1}, {"second", 1}}));
    EXPECT_EQ(notes.nextChange(start + 4s), start + 5s) << "the first starts to fade";
    EXPECT_EQ(notes.nextChange(start + 5250ms), start + 5250ms) << "fading";
    const auto fading = notes.shown(start + 5250ms);
    ASSERT_EQ(fading.size(), 2u);
    EXPECT_NEAR(fading[0].opacity, 0.5, 1e-9);
    EXPECT_EQ(notes.shown(start + 6s), (std::vector<Shown>{{"second", 1}}));
    EXPECT_EQ(notes.shown(start + 1h), (std::vector<Shown>{{"second", 1}})) << "the newest stays";
    EXPECT_FALSE(notes.nextChange(start + 6s)) << "the newest alone";
    for (int i = 0; i < 5; ++i) notes.add("more " + std::to_string(i), start + 7s);
    EXPECT_EQ(notes.texts().size(), 4u);
    EXPECT_EQ(notes.texts().back(), "more 4");
}

}  // namespace
}  // namespace kestrow::viewer
