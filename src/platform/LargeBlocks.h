#pragma once

namespace kestrow {

// Blocks of this size and above are mapped for themselves and unmapped when
// freed, whatever was freed before.
inline constexpr unsigned long largeBlockBytes = 1024 * 1024;

// Makes every large block of this process go back to the system when it is freed.
// By default the allocator raises its own threshold each time such a block is
// freed, and the next ones (a peer's 32 MB message, its echo) then stay resident
// for good after use. Call once, first thing in main.
void returnLargeBlocksWhenFreed();

}  // namespace kestrow
