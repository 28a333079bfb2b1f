#pragma once

#include <optional>

namespace kestrow {

// The hub role with the desktop face. Runs on the process's main thread, which
// becomes Qt's GUI thread and the model's main thread, until "Quit", SIGINT or
// SIGTERM; returns the exit status. Returns nothing, having run nothing, when no
// Qt platform plugin reaches a display (the caller then runs the terminal face).
// The platforms tried are those of QT_QPA_PLATFORM, else Wayland and X11 as their
// variables announce them. When `terminal` (the hub's output before the log took
// it) is a terminal, it is told where the face is and that typing there does nothing.
std::optional<int> runDesktopRole(int terminal);

// Brings the running desktop face's window forward (a second start hands over to
// this one). Callable from any thread; does nothing when no desktop face runs.
void showDesktopPanel();

}  // namespace kestrow
