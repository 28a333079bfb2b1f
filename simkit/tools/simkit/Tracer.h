#pragma once

#include <sys/types.h>

#include <filesystem>

namespace kestrow::simkit {

// Starts the tracer program (simkit-tracer) on process `pid`, in a session of its
// own with no terminal, and waits until it says that it is attached (the process
// is then traced and stopped). Returns the tracer's pid; the tracer outlives this
// process and ends when the traced process ends or when it is sent SIGTERM, which
// lets the process run on. Throws ToolFailure (status 1) with the tracer's reason
// when it cannot attach.
pid_t startTracer(const std::filesystem::path& tracer, pid_t pid);

}  // namespace kestrow::simkit
