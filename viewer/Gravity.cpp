#include "viewer/Gravity.h"

namespace kestrow::viewer {

std::array<float, 3> gravityOf(SimOrientation orientation) {
    switch (orientation) {
        case SimOrientation::portrait:
            return {0, -1, 0};
        case SimOrientation::portraitUpsideDown:
            return {0, 1, 0};
        case SimOrientation::landscapeLeft:
            return {-1, 0, 0};  // turned anticlockwise: the home side on the right
        case SimOrientation::landscapeRight:
            return {1, 0, 0};
    }
    return {0, -1, 0};
}

}  // namespace kestrow::viewer
