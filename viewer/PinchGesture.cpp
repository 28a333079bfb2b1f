#include "viewer/PinchGesture.h"

namespace kestrow::viewer {

TouchesMessage pinchAt(TouchPhase phase, PictureFraction pointer) {
    return {{{1, phase, float(pointer.x), float(pointer.y)},
             {2, phase, float(1 - pointer.x), float(1 - pointer.y)}}};
}

}  // namespace kestrow::viewer
