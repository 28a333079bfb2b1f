#pragma once

#include <chrono>
#include <cstdio>

#include "agent/DeviceServices.h"

namespace kestrow::agent {

inline constexpr char kStartFailure[] = "This iOS version changed its input interfaces";

// The agent's life: create the two virtual services (or fail with kStartFailure
// and status 1), report hinge samples as "hinge %.1f" lines on output, then read
// commands from input until its end. Returns the exit status.
struct PostureAgentSettings {
    std::chrono::microseconds settle{300000};  // after start-up and after end of input
};

int runPostureAgent(DeviceServices& services, std::FILE* input, std::FILE* output,
                    std::FILE* errors, PostureAgentSettings settings = {});

}  // namespace kestrow::agent
