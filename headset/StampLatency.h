#pragma once

#include <optional>

namespace kestrow::headset {

class Picture;

// Glass to glass: from the moment the stand-in simulator drew the picture (its
// frame stamp) to now, in milliseconds; nothing without a stamp, or for a stamp
// drawn on another machine, whose clock means nothing here.
std::optional<double> stampLatency(const Picture& picture);

}  // namespace kestrow::headset
