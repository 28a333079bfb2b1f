#include "viewer/StreamRecording.h"

#include <cstdio>

namespace kestrow::viewer {

std::string StreamRecording::told(const Summary& summary) {
    if (summary.files.empty())
        return summary.failure ? *summary.failure : "Nothing was recorded: no key frame came.";
    std::string files;
    for (const auto& file : summary.files) files += (files.empty() ? "" : ", ") + file.string();
    char figures[64];
    std::snprintf(figures, sizeof figures, " (%ld frames, %.1f s)", summary.frames,
                  std::chrono::duration<double>(summary.duration).count());
    std::string text = "Saved the recording " + files + figures + ".";
    if (summary.failure) text += " It stopped early: " + *summary.failure;
    return text;
}

StreamRecording::StreamRecording(SerialQueue& queue, client::SessionSetup setup, Handlers handlers)
    : queue_(queue), setup_(std::move(setup)), handlers_(std::move(handlers)) {}

void StreamRecording::start(std::filesystem::path file) {
    queue_.assertCurrent();
    if (recorder_) return;
    recorder_ = std::make_unique<client::StreamRecorder>(std::move(file));
    // Before the stream's first frame, its own key frame is on its way.
    if (!sawVideo_) return;
    keyFrame_ = std::make_shared<client::KeyFrameCall>(queue_, setup_);
    keyFrame_->start();
}

void StreamRecording::stop() {
    queue_.assertCurrent();
    if (auto summary = finish(); summary && handlers_.stopped) handlers_.stopped(*summary);
}

std::optional<StreamRecording::Summary> StreamRecording::finish() {
    queue_.assertCurrent();
    if (keyFrame_) keyFrame_->close();
    keyFrame_.reset();
    if (!recorder_) return std::nullopt;
    auto summary = recorder_->finish(client::StreamRecorder::Clock::now());
    recorder_.reset();
    return summary;
}

void StreamRecording::video(Kind kind, ByteView payload) {
    queue_.assertCurrent();
    if (kind == Kind::frame) sawVideo_ = true;
    if (!recorder_) return;
    if (kind == Kind::config) {
        recorder_->config(payload);
        return;
    }
    const auto news = recorder_->frame(payload, client::StreamRecorder::Clock::now());
    if (news.started) {
        if (keyFrame_) keyFrame_->close();
        if (handlers_.started) handlers_.started(*news.started);
    }
    if (news.failure) stop();
}

}  // namespace kestrow::viewer
