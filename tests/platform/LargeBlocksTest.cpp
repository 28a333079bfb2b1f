#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/LargeBlocks.h"

namespace kestrow::test {
namespace {

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// A peer's largest message taken and let go several times, as a host echoing
// pings does. Left to itself the allocator raises its threshold at the first
// free, and every later block of that size stays resident once freed.
TEST(LargeBlocks, GoBackToTheSystemWhenFreedEvenAfterOthers) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators hold freed blocks back on purpose";
#endif
    returnLargeBlocksWhenFreed();
    const long before = residentKilobytes();
    for (int round = 0; round < 3; ++round) {
        std::vector<std::uint8_t> message(32'000'000, 1);  // every page touched
        asm volatile("" : : "g"(message.data()) : "memory");
    }
    EXPECT_LT(residentKilobytes() - before, 4 * 1024);
}

}  // namespace
}  // namespace kestrow::test
