#pragma once

#include "shared/Hello.h"

namespace kestrow::viewer {

// What kind of device a stream shows, for the buttons and rotations it has: a
// watch has its crown and side button and does not turn; a foldable has a hinge.
enum class DeviceKind { phone, watch, foldable };

// From the hello's model ("Apple-Watch-…", "iPhone-Duo"); a phone when unknown.
DeviceKind deviceKindOf(const Hello& hello);

}  // namespace kestrow::viewer
