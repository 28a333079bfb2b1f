#pragma once

namespace kestrow {

// Sends libavcodec's error messages to the product's log instead of standard error
// (which a streaming process shares with the log file, where bare lines would break
// its format), and drops its chatter below that level. Process-wide; idempotent.
void routeLibavLog();

}  // namespace kestrow
