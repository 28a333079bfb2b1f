#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrow::test {

// What ffprobe (Debian's ffmpeg) reads in a recording: its first stream, the
// frames it decodes, and the file's duration.
struct ProbedVideo {
    std::string codec;  // "h264"
    int width = 0;
    int height = 0;
    double duration = 0;  // seconds, as the container says; 0 when it says nothing
    long frames = 0;      // frames decoded (-count_frames)
    long packets = 0;
    bool startsWithKey = false;  // its first packet is a key frame
    std::string report;          // ffprobe's whole answer, for failure messages
};

// Nothing when ffprobe does not run or reads no stream.
std::optional<ProbedVideo> probeVideo(const std::filesystem::path& file);

}  // namespace kestrow::test
