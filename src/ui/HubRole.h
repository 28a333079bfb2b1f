#pragma once

#include <memory>

#include "ui/HubModel.h"

namespace kestrow {

// What the hub role's model uses in this process: the setup check, the stored
// pairing code, hubs announced under the computer's name, the idle-sleep
// activity, the process's files and the user's defaults. postToMain is the
// model's main thread, whichever face runs it.
HubModel::Services hubServices(HubModel::Post postToMain);

// Waits until a stopped hub has closed its connections and let its streams go:
// nothing of it may still run while the process tears down.
void letHubGo(std::shared_ptr<Hub> hub);

// The hub role from a terminal: the model with its hub, and the terminal face
// reading commands from standard input and writing to `terminal` (-1: nowhere),
// the pairing code to the user's terminal only.
// Runs until "quit", SIGINT or SIGTERM; returns the exit status.
int runHubRole(int terminal);

// Prints the running hub's block again (a second start hands over to this one).
// Callable from any thread; does nothing when no hub role runs.
void showHubFace();

}  // namespace kestrow
