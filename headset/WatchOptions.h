#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrow::headset {

// How `watch` runs:
//   --png FILE       keep FILE showing the latest picture
//   --record FILE    record the video into FILE (.mkv or .mp4; .mkv added to a bare name)
//   --every N        write only every Nth picture to FILE (1: each one the writer keeps up with)
//   --frames N       stop after N pictures
//   --for SECONDS    stop after watching this long
//   --stats SECONDS  a statistics line this often (2; 0 for none)
struct WatchOptions {
    std::optional<std::filesystem::path> png;
    std::optional<std::filesystem::path> record;
    long every = 1;
    std::optional<long> frames;
    std::optional<std::chrono::duration<double>> duration;
    std::chrono::duration<double> statsPeriod{2.0};

    // Takes its options out of words (the command and its arguments). Throws UsageError.
    static WatchOptions take(std::vector<std::string>& words);
};

}  // namespace kestrow::headset
