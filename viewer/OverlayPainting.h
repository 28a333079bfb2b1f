#pragma once

#include <QRect>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "viewer/LatencyGraph.h"
#include "viewer/NotesOverlay.h"
#include "viewer/StatisticsPanel.h"

class QPainter;

namespace kestrow::viewer {

// The statistics panel's content: its figures and the last seconds of glass to glass.
struct PanelContent {
    std::vector<PanelRow> rows;
    std::deque<LatencyGraph::Sample> graph;
};

// What a stream view draws over its picture: the statistics panel and the lines
// (status, help) at the top left, the notes at the bottom, each on a dark box and
// wrapped to the room there is.
struct OverlayContent {
    std::optional<PanelContent> panel;
    std::vector<std::string> lines;
    std::vector<NotesOverlay::Shown> notes;
};

// Draws the overlay into a room of that size (logical pixels); the boxes drawn.
std::vector<QRect> paintOverlay(QPainter& painter, QSize room, const OverlayContent& content);

}  // namespace kestrow::viewer
