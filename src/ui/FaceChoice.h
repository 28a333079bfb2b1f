#pragma once

namespace kestrow {

enum class Face { terminal, desktop };

// The face the hub role shows: KESTROW_FACE=terminal or KESTROW_FACE=desktop
// forces one; otherwise the desktop face where a display is announced (DISPLAY
// or WAYLAND_DISPLAY not empty), else the terminal face. Whether the desktop
// face can really reach the display is only known once it tries.
Face chosenFace();

}  // namespace kestrow
