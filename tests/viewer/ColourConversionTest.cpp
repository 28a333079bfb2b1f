#include <gtest/gtest.h>

#include "viewer/ColourConversion.h"

namespace kestrow::viewer {
namespace {

using Matrix = ColourConversion::Matrix;

struct Sample {
    const char* name;
    Matrix matrix;
    bool fullRange;
    int y, cb, cr;
    double red, green, blue;
};

TEST(ColourConversion, GivesTheReferenceColoursOfEachMatrixAndRange) {
    // The published codes of black, white, grey and the primaries.
    const Sample samples[] = {
        {"709 black", Matrix::bt709, false, 16, 128, 128, 0, 0, 0},
        {"709 white", Matrix::bt709, false, 235, 128, 128, 1, 1, 1},
        {"709 below black clamps", Matrix::bt709, false, 0, 128, 128, 0, 0, 0},
        {"709 grey", Matrix::bt709, false, 126, 128, 128, 110.0 / 219, 110.0 / 219, 110.0 / 219},
        {"709 red", Matrix::bt709, false, 63, 102, 240, 1, 0, 0},
        {"709 green", Matrix::bt709, false, 173, 42, 26, 0, 1, 0},
        {"709 blue", Matrix::bt709, false, 32, 240, 118, 0, 0, 1},
        {"601 red", Matrix::bt601, false, 81, 90, 240, 1, 0, 0},
        {"601 green", Matrix::bt601, false, 145, 54, 34, 0, 1, 0},
        {"601 blue", Matrix::bt601, false, 41, 240, 110, 0, 0, 1},
        {"601 full-range white", Matrix::bt601, true, 255, 128, 128, 1, 1, 1},
        {"601 full-range red", Matrix::bt601, true, 76, 85, 255, 1, 0, 0},
        {"2020 red", Matrix::bt2020, false, 74, 97, 240, 1, 0, 0},
    };
    for (const auto& [name, matrix, fullRange, y, cb, cr, red, green, blue] : samples) {
        const auto rgb = ColourConversion::of(matrix, fullRange).rgb(y, cb, cr);
        // Two steps of 8 bits either way: the published codes are rounded.
        EXPECT_NEAR(rgb[0], red, 2.5 / 255) << name;
        EXPECT_NEAR(rgb[1], green, 2.5 / 255) << name;
        EXPECT_NEAR(rgb[2], blue, 2.5 / 255) << name;
    }
}

TEST(ColourConversion, Bt709HasItsPublishedCoefficients) {
    const ColourConversion colour = ColourConversion::of(Matrix::bt709, false);
    EXPECT_NEAR(colour.redFromRed, 1.5748, 1e-4);
    EXPECT_NEAR(colour.greenFromBlue, -0.1873, 1e-4);
    EXPECT_NEAR(colour.greenFromRed, -0.4681, 1e-4);
    EXPECT_NEAR(colour.blueFromBlue, 1.8556, 1e-4);
}

}  // namespace
}  // namespace kestrow::viewer
