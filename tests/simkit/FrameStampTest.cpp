#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "simkit/stamp/FrameStamp.h"

namespace kestrow::stamp {
namespace {

struct Picture {
    Picture(int width, int height)
        : width(width),
          height(height),
          bytesPerRow(width * 4),
          pixels(bytesPerRow * height, 0x80) {}
    int width;
    int height;
    int bytesPerRow;
    std::vector<std::uint8_t> pixels;
};

// Nearest-neighbour scaling to another size, as a video scaler would at worst.
Picture scaled(const Picture& from, int width, int height) {
    Picture to(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto* source = &from.pixels[(y * from.height / height) * from.bytesPerRow +
                                              (x * from.width / width) * 4];
            std::copy(source, source + 4, &to.pixels[y * to.bytesPerRow + x * 4]);
        }
    }
    return to;
}

const FrameStamp kStamp{0xDEADBEEF, 0x123456789ABCull};

TEST(FrameStamp, ReadsBackWhatWasDrawnAtEveryDeviceSize) {
    for (auto [width, height] :
         {std::pair{1179, 2556}, {2064, 2752}, {416, 496}, {1080, 2400}, {2160, 1920}}) {
        Picture picture(width, height);
        draw(picture.pixels.data(), width, height, picture.bytesPerRow, kStamp);
        EXPECT_EQ(read(picture.pixels.data(), width, height, picture.bytesPerRow, Pixels::bgra),
                  kStamp)
            << width;
    }
}

TEST(FrameStamp, SurvivesScalingNoiseAndALumaPlane) {
    Picture picture(1179, 2556);
    draw(picture.pixels.data(), 1179, 2556, picture.bytesPerRow, kStamp);
    Picture smaller = scaled(picture, 818, 1774);
    std::mt19937 random(7);
    std::vector<std::uint8_t> luma(818 * 1774);
    for (std::size_t i = 0; i < luma.size(); ++i) {
        // Video range luma with compression noise of up to +-40.
        int value = smaller.pixels[i * 4] == 0xFF ? 235 : smaller.pixels[i * 4] == 0 ? 16 : 126;
        luma[i] = static_cast<std::uint8_t>(
            std::clamp(value + static_cast<int>(random() % 81) - 40, 0, 255));
    }
    EXPECT_EQ(read(luma.data(), 818, 1774, 818, Pixels::luma), kStamp);
}

TEST(FrameStamp, ReadsNothingFromAPictureWithoutOne) {
    Picture grey(1179, 2556);
    EXPECT_FALSE(read(grey.pixels.data(), 1179, 2556, grey.bytesPerRow, Pixels::bgra));
    Picture picture(1179, 2556);
    draw(picture.pixels.data(), 1179, 2556, picture.bytesPerRow, kStamp);
    Area area = stamp::area(1179, 2556);
    // One cell turned over: the checksum notices.
    for (int y = area.y; y < area.y + area.height / 6; ++y) {
        for (int x = 0; x < area.width / 16; ++x)
            picture.pixels[y * picture.bytesPerRow + x * 4 + 1] ^= 0xFF;
    }
    EXPECT_FALSE(read(picture.pixels.data(), 1179, 2556, picture.bytesPerRow, Pixels::bgra));
    Picture tiny(100, 100);
    draw(tiny.pixels.data(), 100, 100, tiny.bytesPerRow, kStamp);  // too small: left alone
    EXPECT_EQ(tiny.pixels, Picture(100, 100).pixels);
}

TEST(FrameStamp, MeasuresElapsedTimeAcrossTheClocksWrap) {
    FrameStamp stamp{1, (std::uint64_t{1} << 48) - 10};
    EXPECT_EQ(elapsedSince(stamp, (std::uint64_t{1} << 48) + 15), 25u);
    FrameStamp drawn{1, nowMicroseconds()};
    EXPECT_LT(elapsedSince(drawn, nowMicroseconds()), 1000000u);
}

}  // namespace
}  // namespace kestrow::stamp
