#pragma once

#include "shared/DeviceInputMessages.h"
#include "viewer/ViewGeometry.h"

namespace kestrow::viewer {

// A pinch and rotation with one pointer, for a host that takes several contacts:
// the pointer is one finger and its mirror through the picture's centre the other,
// so dragging away from the centre spreads them and around it turns them.
// Contact 1 is the pointer's, contact 2 the mirror's.
TouchesMessage pinchAt(TouchPhase phase, PictureFraction pointer);

}  // namespace kestrow::viewer
