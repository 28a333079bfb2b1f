#pragma once

#include <string>

#include "client/Ending.h"

namespace kestrow::viewer {

// A connection's ending as a window says it. The client's texts are written for a
// terminal ("give it with --code or KESTROW_CODE", "Start one with `kestrow …`");
// a desktop user has the window's own means instead: the pairing-code prompt, the
// Reopen button, the device list's address field. `simulator` names the stream's
// simulator; empty for the hub's connection.
std::string windowWording(const client::Ending& ending, const std::string& simulator);

}  // namespace kestrow::viewer
