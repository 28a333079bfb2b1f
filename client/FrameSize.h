#pragma once

#include <optional>

#include "base/Bytes.h"
#include "shared/VideoPayloads.h"

namespace kestrow::client {

struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize&) const = default;
};

// The picture size a key frame has under its parameter sets (the sequence set's
// size less its cropping), as libavcodec's H.264 parser reads them; nothing when
// the units do not say.
std::optional<FrameSize> frameSize(const ConfigMessage& config, ByteView keyFrame);

}  // namespace kestrow::client
