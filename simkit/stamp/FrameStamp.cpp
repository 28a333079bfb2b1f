#include "simkit/stamp/FrameStamp.h"

#include <time.h>

#include <array>
#include <cstring>

namespace kestrow::stamp {

namespace {

constexpr int kColumns = 16;
constexpr int kRows = 6;
constexpr int kCellsAcross = 48;
constexpr int kBits = kColumns * kRows;
constexpr std::uint64_t kTimeMask = (std::uint64_t{1} << 48) - 1;

int edge(int index, int width) {
    return static_cast<int>(static_cast<long long>(index) * width / kCellsAcross);
}

std::uint16_t crc16(const std::uint8_t* bytes, std::size_t count) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= static_cast<std::uint16_t>(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
        }
    }
    return crc;
}

using Payload = std::array<std::uint8_t, kBits / 8>;

Payload encode(FrameStamp stamp) {
    Payload bytes{};
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(stamp.frame >> (24 - 8 * i));
    std::uint64_t time = stamp.microseconds & kTimeMask;
    for (int i = 0; i < 6; ++i) bytes[4 + i] = static_cast<std::uint8_t>(time >> (40 - 8 * i));
    std::uint16_t crc = crc16(bytes.data(), 10);
    bytes[10] = static_cast<std::uint8_t>(crc >> 8);
    bytes[11] = static_cast<std::uint8_t>(crc);
    return bytes;
}

bool bitOf(const Payload& bytes, int bit) {
    return (bytes[bit / 8] >> (7 - bit % 8)) & 1;
}

bool fits(int width, int height) {
    return width >= kMinimumWidth && height >= edge(kRows, width);
}

struct Cell {
    int left, top, right, bottom;
};

Cell cell(int bit, int width, int height) {
    int column = bit % kColumns;
    int row = bit / kColumns;
    int top = height - edge(kRows, width);
    return {edge(column, width), top + edge(row, width), edge(column + 1, width),
            top + edge(row + 1, width)};
}

}  // namespace

Area area(int width, int height) {
    if (!fits(width, height)) return {};
    int side = edge(kRows, width);
    return {0, height - side, edge(kColumns, width), side};
}

void draw(std::uint8_t* bgra, int width, int height, int bytesPerRow, FrameStamp stamp) {
    if (!fits(width, height)) return;
    Payload bytes = encode(stamp);
    for (int bit = 0; bit < kBits; ++bit) {
        Cell c = cell(bit, width, height);
        std::uint8_t level = bitOf(bytes, bit) ? 0xFF : 0x00;
        std::uint8_t pixel[4] = {level, level, level, 0xFF};
        for (int y = c.top; y < c.bottom; ++y) {
            std::uint8_t* row = bgra + static_cast<std::size_t>(y) * bytesPerRow;
            for (int x = c.left; x < c.right; ++x) std::memcpy(row + x * 4, pixel, 4);
        }
    }
}

std::optional<FrameStamp> read(const std::uint8_t* pixels, int width, int height, int bytesPerRow,
                               Pixels format) {
    if (!fits(width, height)) return std::nullopt;
    Payload bytes{};
    for (int bit = 0; bit < kBits; ++bit) {
        Cell c = cell(bit, width, height);
        int insetX = (c.right - c.left) / 4;
        int insetY = (c.bottom - c.top) / 4;
        unsigned long sum = 0;
        unsigned long count = 0;
        for (int y = c.top + insetY; y < c.bottom - insetY; ++y) {
            const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * bytesPerRow;
            for (int x = c.left + insetX; x < c.right - insetX; ++x) {
                if (format == Pixels::luma) {
                    sum += row[x];
                } else {
                    const std::uint8_t* p = row + x * 4;
                    sum += (p[0] * 29u + p[1] * 150u + p[2] * 77u) >> 8;
                }
                ++count;
            }
        }
        if (count > 0 && sum / count >= 128)
            bytes[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
    }
    std::uint16_t crc = crc16(bytes.data(), 10);
    if (bytes[10] != (crc >> 8) || bytes[11] != (crc & 0xFF)) return std::nullopt;
    FrameStamp stamp;
    for (int i = 0; i < 4; ++i) stamp.frame = (stamp.frame << 8) | bytes[i];
    for (int i = 0; i < 6; ++i) stamp.microseconds = (stamp.microseconds << 8) | bytes[4 + i];
    return stamp;
}

std::uint64_t nowMicroseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

std::uint64_t elapsedSince(const FrameStamp& stamp, std::uint64_t now) {
    return ((now & kTimeMask) - (stamp.microseconds & kTimeMask)) & kTimeMask;
}

}  // namespace kestrow::stamp
