/*
 * Works out where a picture goes in its window and which pixels that leaves bare.
 * ViewLayout::place() is the centre: it sizes the picture for the mode and along() positions each
 * side, while wantedWindow() and overhang() read their answers off its rectangle. That rectangle
 * is logical; screenPixels() turns it into whole device pixels, the unit barsAround() takes.
 * Nothing here keeps state between calls.
 */
#include "viewer/ViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrow::viewer {

namespace {

constexpr double standardPerInch = 96;

// Centred along a side the window is longer than; else from the edge, scrolled.
double along(double window, double picture, double pan) {
    if (picture <= window) return (window - picture) / 2;
    // A 500 wide picture in a 300 wide window with a pan of 250 is held at -200: its far edge
    // meets the window's and no gap opens.
    return -std::clamp(pan, 0.0, picture - window);
}

}  // namespace

// The range test is negated so that NaN, which fails both comparisons, is refused too.
std::optional<double> plausibleDensity(double logicalPerInch) {
    // Monitors without size data report nothing, zero, or the size of a TV set for
    // a laptop panel; densities outside this span come from such reports.
    if (!(logicalPerInch >= 30 && logicalPerInch <= 1000)) return std::nullopt;
    return logicalPerInch;
}

bool ViewLayout::calibrated() const {
    return logicalPerInch && plausibleDensity(*logicalPerInch);
}

std::optional<ViewRect> ViewLayout::wantedWindow(SizeMode mode) const {
    if (mode == SizeMode::fit || pictureWidth <= 0 || pictureHeight <= 0) return std::nullopt;
    // The window's present size counts even here: while it is zero, place() gives an empty
    // rectangle.
    const ViewRect picture = place(mode);
    return ViewRect{0, 0, picture.width, picture.height};
}

PixelSize ViewLayout::overhang(SizeMode mode) const {
    const ViewRect picture = place(mode);
    const auto beyond = [](double window, double length) {
        // Rounded up so that the last fraction can be scrolled to: 1000.25 in a window of 800
        // gives 201.
        return int(std::ceil(std::max(0.0, length - window)));
    };
    return {beyond(windowWidth, picture.width), beyond(windowHeight, picture.height)};
}

ViewRect ViewLayout::place(SizeMode mode) const {
    const auto placed = [this](double width, double height) {
        return ViewRect{along(windowWidth, width, panX), along(windowHeight, height, panY), width,
                        height};
    };
    if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return {};
    const double width = pictureWidth;
    const double height = pictureHeight;
    switch (mode) {
        case SizeMode::fit: {
            // The tighter side decides: 1000 by 2000 in a window of 800 by 600 takes 0.3, so 300
            // by 600.
            const double scale = std::min(windowWidth / width, windowHeight / height);
            return placed(width * scale, height * scale);
        }
        case SizeMode::actual: {
            const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
            return placed(width / ratio, height / ratio);
        }
        case SizeMode::physical: {
            if (!inchesWide || !(*inchesWide > 0)) return place(SizeMode::fit);
            const double perInch = calibrated() ? *logicalPerInch : standardPerInch;
            const double shownWidth = *inchesWide * perInch;
            // Only the width is known in inches, so the height follows the picture's shape.
            return placed(shownWidth, shownWidth * height / width);
        }
    }
    return {};
}

PixelRect screenPixels(const ViewRect& rect, double devicePixelRatio) {
    const auto edge = [&](double logical) { return int(std::lround(logical * devicePixelRatio)); };
    const int left = edge(rect.x);
    const int top = edge(rect.y);
    // Sizes are differences of rounded edges, so rectangles sharing a logical edge share a pixel
    // edge. At ratio 1.5, x 1 and width 1 give edges 2 and 3, one pixel wide, where rounding 1.5
    // itself would give 2.
    return {left, top, edge(rect.x + rect.width) - left, edge(rect.y + rect.height) - top};
}

std::vector<PixelRect> barsAround(const PixelRect& picture, PixelSize frame) {
    // An empty picture puts all four edges at 0, so the bar below it becomes the whole frame and
    // the others drop out.
    const bool empty = picture.width <= 0 || picture.height <= 0;
    const int left = empty ? 0 : std::clamp(picture.x, 0, frame.width);
    const int right = empty ? 0 : std::clamp(picture.x + picture.width, 0, frame.width);
    const int top = empty ? 0 : std::clamp(picture.y, 0, frame.height);
    const int bottom = empty ? 0 : std::clamp(picture.y + picture.height, 0, frame.height);
    // The side bars span only the picture's rows, so no pixel lies in two bars.
    const PixelRect candidates[] = {{0, 0, frame.width, top},
                                    {0, bottom, frame.width, frame.height - bottom},
                                    {0, top, left, bottom - top},
                                    {right, top, frame.width - right, bottom - top}};
    std::vector<PixelRect> bars;
    for (const PixelRect& bar : candidates) {
        if (bar.width > 0 && bar.height > 0) bars.push_back(bar);
    }
    return bars;
}

PixelSize textureSize(int pictureWidth, int pictureHeight, const PixelRect& drawn) {
    if (drawn.width <= 0 || drawn.height <= 0) return {pictureWidth, pictureHeight};
    return {std::min(drawn.width, pictureWidth), std::min(drawn.height, pictureHeight)};
}

std::optional<PictureFraction> fractionAt(const ViewRect& picture, double x, double y) {
    if (!(picture.width > 0) || !(picture.height > 0)) return std::nullopt;
    return PictureFraction{(x - picture.x) / picture.width, (y - picture.y) / picture.height};
}

}  // namespace kestrow::viewer
