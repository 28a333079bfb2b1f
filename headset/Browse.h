#pragma once

#include "headset/CommandLine.h"

namespace kestrow::headset {

// `browse`: lists every hub and streaming host that discovery finds now, one a
// line: "hub" or "host", the name, where it listens and the backend that found
// it. Returns the exit status; throws UsageError for words it does not take.
int browse(CommandLine& line);

}  // namespace kestrow::headset
