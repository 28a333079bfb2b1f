#pragma once

#include <array>

#include "shared/SimOrientation.h"

namespace kestrow::viewer {

// The gravity vector a device held upright in that orientation feels, in the
// device's axes (x to the right of the portrait screen, y up it, z out of it),
// in units of g: (0, -1, 0) in portrait. A window turns the foldable with its
// rotation keys, so what the foldable's sensors report turns with it.
std::array<float, 3> gravityOf(SimOrientation orientation);

}  // namespace kestrow::viewer
