#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "simkit/runtime/Canvas.h"

namespace kestrow::simkit {
namespace {

constexpr Colour kPaper = 0xFF102030;
constexpr Colour kInk = 0xFFC0FFEE;

TEST(Canvas, FillRectPaintsExactlyTheClippedRectangle) {
    struct Case {
        int x, y, width, height;
    };
    constexpr int kWidth = 23, kHeight = 17;
    const Case cases[] = {
        {3, 4, 10, 6},     // inside
        {-5, -3, 9, 7},    // over the top left corner
        {18, 12, 10, 10},  // over the bottom right corner
        {-4, 5, 40, 3},    // wider than the picture
        {5, 0, 1, 17},     // one column, full height
        {30, 2, 4, 4},     // right of it
        {2, -9, 4, 4},     // above it
        {4, 4, 0, 5},      // empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " +
                     std::to_string(c.width) + "×" + std::to_string(c.height));
        // Rows longer than the picture: the padding at their ends is never painted.
        constexpr int kBytesPerRow = (kWidth + 3) * 4;
        std::vector<Colour> pixels(kBytesPerRow / 4 * kHeight, kPaper);
        Canvas canvas(reinterpret_cast<std::uint8_t*>(pixels.data()), kWidth, kHeight,
                      kBytesPerRow);
        canvas.fillRect(c.x, c.y, c.width, c.height, kInk);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kBytesPerRow / 4; ++x) {
                bool inside =
                    x < kWidth && x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
                ASSERT_EQ(pixels[y * kBytesPerRow / 4 + x], inside ? kInk : kPaper)
                    << "at " << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace kestrow::simkit
