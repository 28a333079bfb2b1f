#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "shared/VideoPayloads.h"

namespace kestrow::client {

class RecordingFile;

// Records a stream's video as it arrives, without re-encoding: from its first key
// frame (a config and the frame after it; frames before one are not recorded),
// each frame timed by its arrival and shown until the next arrives or recording
// stops. The file name's extension chooses Matroska (.mkv) or MP4 (.mp4); a name
// without one gets .mkv, which plays up to its last frame even when the process is
// killed. A key frame with other parameter sets (a rotation, another screen) ends
// the file and continues in the next, "name-2.mkv", "name-3.mkv", …, each of one
// picture size. Not thread-safe: its owner calls it on one queue.
class StreamRecorder {
  public:
    using Clock = std::chrono::steady_clock;

    // What a frame changed.
    struct News {
        std::optional<std::filesystem::path> started;  // the file this frame began
        std::optional<std::string> failure;            // why recording stopped (once)
    };
    struct Summary {
        std::vector<std::filesystem::path> files;  // in the order written; none without a key frame
        long frames = 0;
        Clock::duration duration{};          // from the first key frame to the stop
        std::optional<std::string> failure;  // a write that failed; the files end before it
    };

    // The name a recording to `file` is written under: .mkv added when it has no extension.
    static std::filesystem::path named(std::filesystem::path file);

    // Throws kestrow::Error ("Recording") when the extension is neither .mkv nor .mp4.
    // Nothing is created until the first key frame.
    explicit StreamRecorder(std::filesystem::path file);
    ~StreamRecorder();
    StreamRecorder(const StreamRecorder&) = delete;
    StreamRecorder& operator=(const StreamRecorder&) = delete;

    const std::filesystem::path& file() const { return file_; }
    // When the first key frame arrived; nothing while waiting for one.
    std::optional<Clock::time_point> since() const { return since_; }

    // The next frame is a key frame of this config's parameter sets.
    void config(ByteView payload);
    News frame(ByteView payload, Clock::time_point arrival);
    // Writes the last frame, lasting until `stop`, and closes the file properly.
    // Later frames are not recorded.
    Summary finish(Clock::time_point stop);

  private:
    struct Held {
        Bytes frame;
        Clock::time_point arrival;
        bool isKey = false;
    };

    std::filesystem::path nextName() const;
    void begin(const ConfigMessage& sets, ByteView keyFrame, Clock::time_point arrival);
    void writeHeld(Clock::time_point until);
    void closeFile();
    std::string fail(const std::string& why);

    std::filesystem::path file_;
    std::optional<ConfigMessage> pendingConfig_;  // the next frame is a key frame of these sets
    ConfigMessage fileSets_;
    std::unique_ptr<RecordingFile> recording_;
    Clock::time_point fileStart_;
    std::optional<Held> held_;
    std::optional<Clock::time_point> since_;
    std::vector<std::filesystem::path> files_;
    long frames_ = 0;
    std::optional<std::string> failure_;
    bool finished_ = false;
};

}  // namespace kestrow::client
