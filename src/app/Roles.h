#pragma once

#include <string>

namespace kestrow {

// The hub role: serves until "quit", SIGINT or SIGTERM, then returns 0. Its face
// writes to terminal.
int runHub(int terminal);

// Brings the hub's panel forward when a second start hands over to this one.
void showHubPanel();

// The host role for one simulator. Never returns: the process ends by exiting.
[[noreturn]] void runHost(const std::string& udid);

}  // namespace kestrow
