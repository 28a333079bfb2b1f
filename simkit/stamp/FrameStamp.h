#pragma once

// The frame stamp: a machine-readable mark the stand-in device runtime draws into a
// corner of every picture it makes, so that whoever sees the picture later (after
// scaling, H.264 at 25 Mbit/s and decoding) can tell which frame it is and when it
// was drawn. Depends on nothing but the C++ library, so the headset stand-in and
// benchmarks can link it alone.
//
// Encoding
//   Payload: 96 bits, most significant bit first:
//     bits  0..31  frame counter (unsigned, wraps)
//     bits 32..79  drawing time: CLOCK_MONOTONIC in microseconds, low 48 bits
//     bits 80..95  CRC-16/CCITT-FALSE (polynomial 0x1021, initial 0xFFFF, no
//                  reflection, no final XOR) of the 10 bytes above, big-endian
//   Layout: 16 columns x 6 rows of square cells in the bottom-left corner of the
//   picture, bit i in column i % 16 of row i / 16 (row 0 on top). A cell is solid
//   white for 1 and solid black for 0. Cell edges are at multiples of width / 48:
//   column c spans x in [c*W/48, (c+1)*W/48), and the stamp's top edge is 6*W/48
//   above the bottom edge (integer division, W the picture's width). Because the
//   geometry follows the width, a uniformly scaled picture still decodes.
//   Reading samples the middle half of every cell, averages its luma and compares
//   it with mid-grey; the checksum rejects anything that is not a stamp.
//   The clock is the machine's monotonic clock, comparable between processes of
//   one machine: latency = nowMicroseconds() - stamp.microseconds (mod 2^48).

#include <cstdint>
#include <optional>

namespace kestrow::stamp {

struct FrameStamp {
    std::uint32_t frame = 0;
    std::uint64_t microseconds = 0;  // only the low 48 bits travel

    bool operator==(const FrameStamp&) const = default;
};

// The rectangle the stamp covers in a picture of that size, in pixels.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
Area area(int width, int height);

// The smallest picture width that holds a readable stamp (cells of 4 pixels).
constexpr int kMinimumWidth = 48 * 4;

// Draws the stamp into a BGRA picture. Pictures narrower than kMinimumWidth, or too
// short for the stamp, are left alone.
void draw(std::uint8_t* bgra, int width, int height, int bytesPerRow, FrameStamp stamp);

enum class Pixels {
    bgra,  // 4 bytes a pixel, blue first
    luma,  // 1 byte a pixel: the Y plane of a decoded video picture
};

// Reads the stamp of a picture, or nothing when it holds none that checks out.
std::optional<FrameStamp> read(const std::uint8_t* pixels, int width, int height, int bytesPerRow,
                               Pixels format);

// CLOCK_MONOTONIC now, in microseconds: the clock the stamp carries.
std::uint64_t nowMicroseconds();

// Microseconds from a stamp's drawing time to `now`, both on the monotonic clock,
// taking the 48-bit wrap of the stamp into account.
std::uint64_t elapsedSince(const FrameStamp& stamp, std::uint64_t now);

}  // namespace kestrow::stamp
