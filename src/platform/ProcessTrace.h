#pragma once

namespace kestrow {

// Whether a debugger (any tracer) is attached to the process with that id; false
// when there is no such process or it cannot be looked at.
bool isTraced(int pid);

}  // namespace kestrow
