#pragma once

#include <optional>
#include <string>
#include <vector>

#include "client/StreamStatistics.h"
#include "viewer/DrawStatistics.h"
#include "viewer/ViewGeometry.h"

namespace kestrow::viewer {

// A labelled figure of the statistics panel; "—" where it cannot be known.
struct PanelRow {
    std::string label;
    std::string value;

    bool operator==(const PanelRow&) const = default;
};

// The panel's rows for the latest statistics period of the stream and of the
// drawing, with the picture's resolution: what was received, decoded and drawn per
// second, the messages skipped and the pictures replaced before they were drawn, the bit rate,
// decode and draw times, the round trip and glass to glass (to the screen; it needs the stand-in's
// frame stamp on a new drawing).
std::vector<PanelRow> statisticsRows(const std::optional<client::StreamStatistics::Period>& stream,
                                     const std::optional<DrawStatistics::Period>& drawing,
                                     std::optional<PixelSize> resolution);

}  // namespace kestrow::viewer
