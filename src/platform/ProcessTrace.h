#pragma once

#include <optional>
#include <string_view>

namespace kestrow {

// Whether a debugger (any tracer) is attached to the process with that id; false
// when there is no such process or it cannot be looked at.
bool isTraced(int pid);

// The TracerPid field of a process's status text (/proc/<pid>/status): 0 when
// nothing traces it; nothing when the first such line holds no whole number.
std::optional<int> tracerPid(std::string_view status);

}  // namespace kestrow
