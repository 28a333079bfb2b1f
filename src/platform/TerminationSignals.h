#pragma once

namespace kestrow {

// SIGINT and SIGTERM as a readable file descriptor: the handlers only write a byte
// to a pipe, so an event loop can watch terminationFd() and end in order. The
// first call installs the handlers.
int terminationFd();

// Ends waitForTermination as SIGTERM would, from any thread (a typed "quit").
void requestTermination();

// Blocks the calling thread until SIGINT or SIGTERM arrives.
void waitForTermination();

}  // namespace kestrow
