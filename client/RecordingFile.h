#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/Bytes.h"
#include "shared/VideoPayloads.h"

extern "C" {
struct AVFormatContext;
struct AVStream;
}

namespace kestrow::client {

// One file of a recording: an H.264 track in Matroska or MP4 (the file name's
// extension says which) written through libavformat as the frames come, never
// re-encoded. The config becomes the track's decoder configuration record, so the
// frames go in as they travel, length-prefixed units. A Matroska file ends a
// cluster with every frame and writes it out, so one cut short by a killed
// process still plays up to its last frame; an MP4 file is playable only once
// closed. Every failure throws kestrow::Error ("Recording") with a sentence for
// the user.
class RecordingFile {
  public:
    // Whether the container is one this writes: .mkv or .mp4, case ignored.
    static bool isContainer(const std::filesystem::path& file);

    // Creates the file (replacing one of that name) and writes its header.
    RecordingFile(const std::filesystem::path& file, const ConfigMessage& config, int width,
                  int height);
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // A frame shown from `start` for `length`, both in microseconds from the
    // file's beginning; start after the previous frame's end, length above zero.
    void write(ByteView frame, std::int64_t start, std::int64_t length, bool isKey);
    // Writes the trailer (the duration and index) and closes the file.
    void close();

  private:
    // Closes the file, without its trailer when close() was not called.
    struct Muxer {
        void operator()(AVFormatContext* context) const;
    };

    [[noreturn]] void fail(const std::string& doing, int status) const;

    std::filesystem::path file_;
    std::unique_ptr<AVFormatContext, Muxer> context_;
    AVStream* stream_ = nullptr;
    bool isMatroska_ = false;
    std::int64_t lastEnd_ = 0;  // in the stream's time base
};

}  // namespace kestrow::client
