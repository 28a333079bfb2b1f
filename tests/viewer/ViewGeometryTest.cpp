#include <gtest/gtest.h>

#include <limits>

#include "viewer/ViewGeometry.h"

namespace kestrow::viewer {
namespace {

struct Placing {
    const char* name;
    ViewLayout layout;
    SizeMode mode;
    ViewRect expected;
};

// A 1000 × 2000 picture of a screen 2.5 inches wide.
ViewLayout phoneLayout(double width, double height, double ratio = 1,
                       std::optional<double> perInch = std::nullopt) {
    return {.windowWidth = width,
            .windowHeight = height,
            .pictureWidth = 1000,
            .pictureHeight = 2000,
            .devicePixelRatio = ratio,
            .inchesWide = 2.5,
            .logicalPerInch = perInch};
}

ViewLayout panned(ViewLayout layout, double x, double y) {
    layout.panX = x;
    layout.panY = y;
    return layout;
}

TEST(ViewGeometry, PlacesThePictureForEachSizeMode) {
    const Placing cases[] = {
        {"fit, bars left and right", phoneLayout(800, 800), SizeMode::fit, {200, 0, 400, 800}},
        {"fit, bars above and below", phoneLayout(400, 1000), SizeMode::fit, {0, 100, 400, 800}},
        {"fit, exact", phoneLayout(500, 1000), SizeMode::fit, {0, 0, 500, 1000}},
        {"fit, scales up", phoneLayout(2000, 8000), SizeMode::fit, {0, 2000, 2000, 4000}},
        {"1:1 at ratio 1", phoneLayout(1200, 2200), SizeMode::actual, {100, 100, 1000, 2000}},
        {"1:1 at ratio 2 is half the logical size",
         phoneLayout(600, 1000, 2),
         SizeMode::actual,
         {50, 0, 500, 1000}},
        {"1:1 in a smaller window shows its top left",
         phoneLayout(500, 1000),
         SizeMode::actual,
         {0, 0, 1000, 2000}},
        {"1:1 panned",
         panned(phoneLayout(500, 1000), 100, 300),
         SizeMode::actual,
         {-100, -300, 1000, 2000}},
        {"a pan stops at the far edges",
         panned(phoneLayout(500, 1000), 9999, -5),
         SizeMode::actual,
         {-500, 0, 1000, 2000}},
        {"centred along the side the window is longer",
         panned(phoneLayout(1200, 1000), 50, 50),
         SizeMode::actual,
         {100, -50, 1000, 2000}},
        {"fit never pans",
         panned(phoneLayout(800, 800), 50, 50),
         SizeMode::fit,
         {200, 0, 400, 800}},
        {"true size from inches and density",
         phoneLayout(400, 600, 1, 100),
         SizeMode::physical,
         {75, 50, 250, 500}},
        {"true size ignores the pixel ratio",
         phoneLayout(400, 600, 2, 100),
         SizeMode::physical,
         {75, 50, 250, 500}},
        {"true size uncalibrated: 96 per inch",
         phoneLayout(400, 600),
         SizeMode::physical,
         {80, 60, 240, 480}},
    };
    for (const auto& [name, layout, mode, expected] : cases) {
        EXPECT_EQ(layout.place(mode), expected) << name;
    }
}

// The scroll bars' ranges: what of the picture the window cannot show.
TEST(ViewGeometry, TheOverhangIsWhatTheWindowCannotShow) {
    EXPECT_EQ(phoneLayout(500, 1000).overhang(SizeMode::actual), (PixelSize{500, 1000}));
    EXPECT_EQ(phoneLayout(1200, 1500).overhang(SizeMode::actual), (PixelSize{0, 500}));
    EXPECT_EQ(phoneLayout(1200, 2200).overhang(SizeMode::actual), (PixelSize{0, 0}));
    EXPECT_EQ(phoneLayout(200, 200).overhang(SizeMode::fit), (PixelSize{0, 0}));
    EXPECT_EQ(phoneLayout(100, 300, 1, 100).overhang(SizeMode::physical), (PixelSize{150, 200}));
}

// Before a picture is drawn only the bars are cleared: together with the picture
// they must cover the frame, or the last frame's pixels show through.
TEST(ViewGeometry, TheBarsAndThePictureCoverTheFrameExactly) {
    const PixelSize frame{400, 300};
    struct Case {
        const char* name;
        PixelRect picture;
        std::vector<PixelRect> expected;
    };
    const Case cases[] = {
        {"left and right", {100, 0, 200, 300}, {{0, 0, 100, 300}, {300, 0, 100, 300}}},
        {"above and below", {0, 50, 400, 200}, {{0, 0, 400, 50}, {0, 250, 400, 50}}},
        {"all around",
         {10, 20, 300, 200},
         {{0, 0, 400, 20}, {0, 220, 400, 80}, {0, 20, 10, 200}, {310, 20, 90, 200}}},
        {"exact", {0, 0, 400, 300}, {}},
        {"overhanging", {-100, -50, 600, 400}, {}},
        {"overhanging sideways only", {-100, 25, 600, 250}, {{0, 0, 400, 25}, {0, 275, 400, 25}}},
        {"no picture", {}, {{0, 0, 400, 300}}},
    };
    for (const auto& [name, picture, expected] : cases) {
        EXPECT_EQ(barsAround(picture, frame), expected) << name;
    }
}

TEST(ViewGeometry, WithoutAPictureOrWindowNothingIsPlaced) {
    ViewLayout none = phoneLayout(400, 600);
    none.pictureWidth = 0;
    EXPECT_EQ(none.place(SizeMode::fit), ViewRect{});
    EXPECT_EQ(phoneLayout(0, 600).place(SizeMode::actual), ViewRect{});
    EXPECT_FALSE(none.wantedWindow(SizeMode::actual));
}

TEST(ViewGeometry, TrueSizeWithoutInchesFits) {
    ViewLayout layout = phoneLayout(400, 1000, 1, 100);
    layout.inchesWide.reset();
    EXPECT_EQ(layout.place(SizeMode::physical), layout.place(SizeMode::fit));
}

TEST(ViewGeometry, FixedModesWantAWindowOfThePicturesSize) {
    EXPECT_EQ(phoneLayout(100, 100, 2).wantedWindow(SizeMode::actual), (ViewRect{0, 0, 500, 1000}));
    EXPECT_EQ(phoneLayout(100, 100, 1, 200).wantedWindow(SizeMode::physical),
              (ViewRect{0, 0, 500, 1000}));
    EXPECT_FALSE(phoneLayout(100, 100).wantedWindow(SizeMode::fit));
}

TEST(ViewGeometry, OnlyPlausibleDensitiesCalibrate) {
    for (double density : {0.0, -1.0, 5.0, 5000.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(plausibleDensity(density)) << density;
    }
    EXPECT_EQ(plausibleDensity(96), 96);
    EXPECT_FALSE(phoneLayout(1, 1).calibrated());
    EXPECT_TRUE(phoneLayout(1, 1, 1, 110).calibrated());
}

TEST(ViewGeometry, RoundsEdgesToWholeScreenPixels) {
    EXPECT_EQ(screenPixels({8, 70.5, 384, 640}, 1), (PixelRect{8, 71, 384, 640}));
    EXPECT_EQ(screenPixels({0.3, 0.2, 10.4, 10.4}, 1), (PixelRect{0, 0, 11, 11}));
    EXPECT_EQ(screenPixels({50, 0.25, 500, 1000}, 2), (PixelRect{100, 1, 1000, 2000}));
}

TEST(ViewGeometry, TexturesAreNeverLargerThanDrawnNorThanThePicture) {
    struct Case {
        const char* name;
        PixelRect drawn;
        PixelSize expected;
    };
    const Case cases[] = {
        {"drawn at its size", {10, 20, 1000, 2000}, {1000, 2000}},
        {"enlarged: its own size", {0, 0, 1500, 3000}, {1000, 2000}},
        {"shrunk: the drawn size", {200, 0, 400, 800}, {400, 800}},
        {"overhanging the window: its own size", {-250, -500, 1000, 2000}, {1000, 2000}},
        {"narrower only: shrunk across", {0, 0, 999, 2000}, {999, 2000}},
        {"nothing drawn: its own size", {0, 0, 0, 0}, {1000, 2000}},
    };
    for (const auto& [name, drawn, expected] : cases) {
        EXPECT_EQ(textureSize(1000, 2000, drawn), expected) << name;
    }
}

struct Mapping {
    ViewRect picture;
    double x, y;
    double fractionX, fractionY;
    bool inside;
};

TEST(ViewGeometry, MapsWindowPointsToFractionsOfThePicture) {
    const Mapping cases[] = {
        {{200, 0, 400, 800}, 200, 0, 0, 0, true},            // the corner past the left bar
        {{200, 0, 400, 800}, 600, 800, 1, 1, true},          // the far corner
        {{200, 0, 400, 800}, 300, 200, 0.25, 0.25, true},    // inside
        {{200, 0, 400, 800}, 100, 400, -0.25, 0.5, false},   // on the left bar
        {{0, 100, 400, 800}, 200, 950, 0.5, 1.0625, false},  // on the lower bar
        {{-250, -500, 1000, 2000}, 0, 0, 0.25, 0.25, true},  // a panned picture
    };
    for (const auto& [picture, x, y, fractionX, fractionY, inside] : cases) {
        auto fraction = fractionAt(picture, x, y);
        ASSERT_TRUE(fraction);
        EXPECT_DOUBLE_EQ(fraction->x, fractionX) << x << "," << y;
        EXPECT_DOUBLE_EQ(fraction->y, fractionY) << x << "," << y;
        EXPECT_EQ(fraction->inside(), inside) << x << "," << y;
    }
    EXPECT_FALSE(fractionAt(ViewRect{}, 1, 1));
}

TEST(ViewGeometry, APointMapsToTheSameFractionAtEveryPixelRatio) {
    // Mouse positions and the placed picture are both in logical pixels: a ratio of
    // 2 halves both, and the fraction under the pointer stays.
    for (double ratio : {1.0, 1.5, 2.0}) {
        const ViewRect picture = phoneLayout(1200, 2200, ratio).place(SizeMode::actual);
        auto centre = fractionAt(picture, 600, 1100);
        ASSERT_TRUE(centre);
        EXPECT_DOUBLE_EQ(centre->x, 0.5) << ratio;
        EXPECT_DOUBLE_EQ(centre->y, 0.5) << ratio;
        auto corner =
            fractionAt(picture, picture.x + picture.width / 4, picture.y + picture.height / 4);
        EXPECT_DOUBLE_EQ(corner->x, 0.25) << ratio;
    }
}

}  // namespace
}  // namespace kestrow::viewer
