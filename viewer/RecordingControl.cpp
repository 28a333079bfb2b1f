#include "viewer/RecordingControl.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>

#include "base/UserFolders.h"
#include "viewer/StreamView.h"

namespace kestrow::viewer {

RecordingControl::RecordingControl(StreamView& view, Post post, Note note)
    : view_(view), post_(std::move(post)), note_(std::move(note)) {
    tick_.setInterval(500);
    tick_.callOnTimeout([this] { view_.update(); });
    view_.setBadge(&badge_);
}

std::filesystem::path RecordingControl::videosFolder() {
    if (auto folder = places::absoluteFromEnv("XDG_VIDEOS_DIR")) return *folder;
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation).toStdString();
}

void RecordingControl::toggle(const std::string& simulator) {
    if (file_) {
        post_([](StreamClient& client) { client.stopRecording(); });
        return;
    }
    const std::filesystem::path folder = videosFolder();
    // A simulator's name is the user's: a slash in it is no folder.
    std::string title = simulator.empty() ? "Kestrow" : simulator;
    std::ranges::replace(title, '/', '-');
    const std::string name =
        title + " " + QDateTime::currentDateTime().toString("yyyy-MM-dd HH.mm.ss").toStdString() +
        ".mkv";
    if (!QDir().mkpath(QString::fromStdString(folder.string()))) {
        note_("The recording could not be started: " + folder.string() + " cannot be made.");
        return;
    }
    file_ = folder / name;
    post_([file = *file_](StreamClient& client) { client.record(file); });
    badge_.waiting();
    tick_.start();
    view_.update();
}

void RecordingControl::started(const std::filesystem::path& file) {
    if (!file_) return;
    // Its first file: the badge counts from here. A later one (a new size) goes on.
    if (file == *file_) badge_.started(RecordingBadge::Clock::now());
    note_("Recording to " + file.string());
    view_.update();
}

void RecordingControl::stopped(const StreamRecording::Summary& summary) {
    setIdle();
    note_(StreamRecording::told(summary));
}

void RecordingControl::dropped() {
    if (!file_) return;
    setIdle();
    note_("The recording ended with the connection.");
}

void RecordingControl::setIdle() {
    file_.reset();
    badge_.stopped();
    tick_.stop();
    view_.update();
}

}  // namespace kestrow::viewer
