#include "streaming/PixelTransfer.h"

#include <libyuv/convert_from_argb.h>
#include <libyuv/scale_argb.h>

#include "platform/Surface.h"

namespace kestrow {

PixelTransfer::PixelTransfer(int width, int height) : width_(width), height_(height) {}

bool PixelTransfer::copy(const Surface& surface, std::uint8_t* luma, int lumaStride,
                         std::uint8_t* chroma, int chromaStride) {
    // libyuv's "ARGB" is the little-endian word, so BGRA in memory.
    const std::uint8_t* source = surface.data();
    int sourceStride = surface.bytesPerRow();
    // A video size is the screen's rounded down to even: such a screen leaves out its
    // odd last column or row rather than being resampled by a fraction of a pixel,
    // which would blur it all over and cost a second pass.
    auto extraWidth = surface.width() - width_, extraHeight = surface.height() - height_;
    bool roundedDown = (extraWidth == 0 || extraWidth == 1) && (extraHeight == 0 || extraHeight == 1);
    if (!roundedDown) {
        const int scaledStride = width_ * 4;
        scaled_.resize(static_cast<std::size_t>(scaledStride) * height_);
        if (libyuv::ARGBScale(source, sourceStride, surface.width(), surface.height(), scaled_.data(),
                              scaledStride, width_, height_, libyuv::kFilterBilinear) != 0) {
            return false;
        }
        source = scaled_.data();
        sourceStride = scaledStride;
    }
    return libyuv::ARGBToNV12(source, sourceStride, luma, lumaStride, chroma, chromaStride, width_,
                              height_) == 0;
}

}  // namespace kestrow
