#pragma once

#include <optional>
#include <string>

#include "shared/Mismatch.h"

namespace kestrow::headset {

// How a session ended: the exit status and what to tell the user.
struct Ending {
    int status = 0;
    std::string message;

    bool operator==(const Ending&) const = default;
};

// The ending for a connection the other side or the network closed with this
// reason. The Wire's reasons are written for a Mac's user; seen from the headset,
// who is too old is the other way round, and a few need the headset's view.
Ending endingFor(const std::string& reason, const std::optional<Mismatch>& mismatch);

// Tells the user how a session ended: the message on standard error, marked as
// the tool's usage error when the status says the command line was at fault.
void tellEnding(const Ending& ending);

}  // namespace kestrow::headset
