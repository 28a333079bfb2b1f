#pragma once

#include <cstdio>
#include <cstdlib>

namespace kestrow::fuzz {

// A broken invariant is a finding: libFuzzer keeps the input that aborts.
inline void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
}

}  // namespace kestrow::fuzz
