#pragma once

namespace kestrow {

// Gives the whole pages among this process's freed blocks back to the system.
// The allocator keeps them otherwise: a peer that left tens of thousands of
// small messages waiting would leave their memory resident after it has gone.
void returnFreedMemory();

}  // namespace kestrow
