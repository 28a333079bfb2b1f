#pragma once

namespace kestrow {

// The hub role from a terminal: the model with its hub, and the terminal face
// reading commands from standard input and writing to `terminal` (-1: nowhere).
// Runs until "quit", SIGINT or SIGTERM; returns the exit status.
int runHubRole(int terminal);

// Prints the running hub's block again (a second start hands over to this one).
// Callable from any thread; does nothing when no hub role runs.
void showHubFace();

}  // namespace kestrow
