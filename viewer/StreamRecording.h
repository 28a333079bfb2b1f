#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "base/SerialQueue.h"
#include "client/KeyFrameCall.h"
#include "client/Session.h"
#include "client/StreamRecorder.h"
#include "shared/Kind.h"

namespace kestrow::viewer {

// A stream window's recording on its stream's queue: while one runs, the stream's
// video goes to its recorder. Started in the middle of a stream, it asks the host
// for a key frame to begin with (a KeyFrameCall) rather than wait for the next one,
// which a still screen may never bring.
class StreamRecording {
  public:
    using Summary = client::StreamRecorder::Summary;
    struct Handlers {
        std::function<void(const std::filesystem::path&)> started;  // a file began
        std::function<void(const Summary&)> stopped;  // stop(), or a write that failed
    };

    StreamRecording(SerialQueue& queue, client::SessionSetup setup, Handlers handlers);

    // What a person is told of a finished recording: where it is, or why there is none.
    static std::string told(const Summary& summary);

    bool running() const { return recorder_ != nullptr; }
    // The file's extension chooses the container (see StreamRecorder). Throws
    // kestrow::Error for one it does not write.
    void start(std::filesystem::path file);
    void stop();
    // Finishes the file without telling the handlers: the stream is closing.
    std::optional<Summary> finish();
    // Each config and frame of the stream as it arrives.
    void video(Kind kind, ByteView payload);

  private:
    SerialQueue& queue_;
    client::SessionSetup setup_;
    Handlers handlers_;
    std::unique_ptr<client::StreamRecorder> recorder_;
    std::shared_ptr<client::KeyFrameCall> keyFrame_;
    bool sawVideo_ = false;  // the stream has begun: its first key frame has passed
};

}  // namespace kestrow::viewer
