#pragma once

#include <chrono>

namespace kestrow {

// Waits until the descriptor has something to read (or its peer hung up), at
// most `limit`; false when the limit passed first. For the few blocking reads
// that happen before a descriptor joins a queue.
bool waitReadable(int fd, std::chrono::milliseconds limit);

}  // namespace kestrow
