#pragma once

#include <optional>
#include <vector>

namespace kestrow::viewer {

// How big the picture is drawn in its window.
enum class SizeMode {
    fit,       // as large as the window allows, its shape kept, bars around it
    actual,    // one picture pixel on one screen pixel
    physical,  // the device's true size, from its inches and the monitor's density
};

// A rectangle in the window's logical (device-independent) pixels.
struct ViewRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const ViewRect&) const = default;
};

// A rectangle in whole screen (device) pixels, from the top left.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PixelRect&) const = default;
};

// A size in whole screen pixels.
struct PixelSize {
    int width = 0;
    int height = 0;

    bool operator==(const PixelSize&) const = default;
};

// The size a picture's textures get to be drawn into `drawn` (screen pixels): the
// picture's own when drawn at its size or larger, else the drawn size, so that a
// texture is never drawn smaller than it is (which would need mipmaps to look
// right). The picture's own size when nothing is drawn.
PixelSize textureSize(int pictureWidth, int pictureHeight, const PixelRect& drawn);

// The screen pixels a logical rectangle covers at that pixel ratio: edges rounded
// to the nearest pixel, so that drawing and reading back agree.
PixelRect screenPixels(const ViewRect& rect, double devicePixelRatio);

// What of a frame of that size the picture drawn into `picture` leaves uncovered
// (the bars), in the same pixels: the rows above and below it, then the parts of
// its rows left and right of it; none when it covers the frame, the whole frame
// when it is empty. Only they need clearing before a picture is drawn.
std::vector<PixelRect> barsAround(const PixelRect& picture, PixelSize frame);

// What decides where the picture goes. Sizes in the window's logical pixels,
// except the picture's, which are its own pixels.
struct ViewLayout {
    double windowWidth = 0;
    double windowHeight = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    double devicePixelRatio = 1;       // screen pixels per logical pixel
    std::optional<double> inchesWide;  // the device's screen, from its hello
    std::optional<double>
        logicalPerInch;  // the monitor's logical pixels per physical inch, when it says
    // How far a picture larger than the window is scrolled, from its left and top
    // edges; kept within its overhang.
    double panX = 0;
    double panY = 0;

    // The size mode's picture, centred in the window where it is smaller; where it is
    // larger, from its edge scrolled by the pan. Empty without a picture or a window.
    ViewRect place(SizeMode mode) const;

    // How much of the mode's picture the window cannot show, across and down: the
    // room the pan has.
    PixelSize overhang(SizeMode mode) const;

    // Where the picture of `mode` would like its window, in logical pixels: the
    // picture's own size for the fixed modes, nothing for fit.
    std::optional<ViewRect> wantedWindow(SizeMode mode) const;

    // Physical size needs the device's inches and the monitor's density; without
    // the density the picture is drawn at the standard 96 per inch, uncalibrated.
    bool calibrated() const;
};

// The monitor's density when the monitor reports a plausible physical size.
std::optional<double> plausibleDensity(double logicalPerInch);

// A point of the window as fractions of the picture's width and height (0 to 1
// inside it; beyond the edges outside it). Nothing for an empty picture.
struct PictureFraction {
    double x = 0;
    double y = 0;

    bool inside() const { return x >= 0 && x <= 1 && y >= 0 && y <= 1; }
};
std::optional<PictureFraction> fractionAt(const ViewRect& picture, double x, double y);

}  // namespace kestrow::viewer
