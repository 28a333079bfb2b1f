#pragma once

#include <cstdint>

namespace kestrow::encoderTuning {

// The stream the headset expects.
inline constexpr int kFrameRate = 60;
inline constexpr std::int64_t kBitRate = 25'000'000;

// libx264 choices, measured with bench/streaming/EncoderBench.cpp on the 2-core
// machine the product is built on (see the numbers there). ultrafast is the only
// preset that keeps a phone-size frame well inside 1/60 s. Slice threads split each
// frame; frame threads would add a whole frame of delay and are never used.
inline constexpr const char* kX264Preset = "ultrafast";
inline constexpr int kX264Threads = 2;

}  // namespace kestrow::encoderTuning
