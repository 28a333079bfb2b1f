#pragma once

#include <cstdint>
#include <vector>

namespace kestrow {

class Surface;

// Converts a BGRA screen surface into the encoder's NV12 input of a fixed size,
// stretching it to fill when the sizes differ. The surface is read in place: a
// surface of the right size, or one pixel larger in a side (an odd side the video
// rounds down to even, which then loses its last column or row), is converted
// straight into the destination planes; one of another size is first scaled into
// a BGRA picture of the output size (the faster order here) and converted from there.
//
// The conversion is BT.601 with video range (the only RGB to YUV matrix of this
// libyuv); the encoder labels its stream accordingly.
class PixelTransfer {
public:
    PixelTransfer(int width, int height);

    // Fills luma (width × height) and the interleaved chroma plane (width × height / 2).
    // False when the conversion library refuses.
    bool copy(const Surface& surface, std::uint8_t* luma, int lumaStride, std::uint8_t* chroma,
              int chromaStride);

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> scaled_;  // BGRA at the output size, made on first use
};

}  // namespace kestrow
