#pragma once

namespace kestrow {

// Sets this process's core-dump limit, soft and hard, to zero: a crash writes no
// file holding the pairing code or its key, and children inherit the limit.
// Debuggers may still attach.
void disableCoreDumps();

}  // namespace kestrow
