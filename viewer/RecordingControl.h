#pragma once

#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "viewer/RecordingBadge.h"
#include "viewer/StreamClient.h"

namespace kestrow::viewer {

class StreamView;

// A stream window's File → Record on the GUI thread: names the file (in the
// user's videos folder, after the simulator and the time), starts and stops its
// stream's recording, keeps the badge over the picture up to date, and says in the
// window where the file is.
class RecordingControl {
  public:
    using Post = std::function<void(std::function<void(StreamClient&)>)>;
    using Note = std::function<void(std::string)>;

    RecordingControl(StreamView& view, Post post, Note note);

    // $XDG_VIDEOS_DIR when it is an absolute path, else the desktop's videos
    // folder (user-dirs.dirs), else ~/Videos.
    static std::filesystem::path videosFolder();

    bool running() const { return file_.has_value(); }
    // The file asked for while one runs.
    const std::optional<std::filesystem::path>& file() const { return file_; }
    const RecordingBadge& badge() const { return badge_; }

    // Starts a recording named after the simulator, or stops the one running.
    void toggle(const std::string& simulator);
    // The stream's news.
    void started(const std::filesystem::path& file);
    void stopped(const StreamRecording::Summary& summary);
    // The connection went (a reconnect): its recording was finished with it.
    void dropped();

  private:
    void setIdle();

    StreamView& view_;
    Post post_;
    Note note_;
    RecordingBadge badge_;
    QTimer tick_;  // redraws the badge's time
    std::optional<std::filesystem::path> file_;
};

}  // namespace kestrow::viewer
