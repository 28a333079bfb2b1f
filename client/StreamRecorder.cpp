#include "client/StreamRecorder.h"

#include "base/Error.h"
#include "client/FrameSize.h"
#include "client/RecordingFile.h"

namespace kestrow::client {

namespace {

std::int64_t microsecondsOf(StreamRecorder::Clock::duration span) {
    return std::chrono::duration_cast<std::chrono::microseconds>(span).count();
}

}  // namespace

std::filesystem::path StreamRecorder::named(std::filesystem::path file) {
    if (!file.has_extension()) file += ".mkv";
    return file;
}

StreamRecorder::StreamRecorder(std::filesystem::path file) : file_(named(std::move(file))) {
    if (!RecordingFile::isContainer(file_))
        throw Error("Recording", 0, "A recording is a .mkv or .mp4 file, not " + file_.string());
}

StreamRecorder::~StreamRecorder() = default;

void StreamRecorder::config(ByteView payload) {
    // One that does not decode is the decoder's to report; the frame after it is no key frame.
    pendingConfig_ = ConfigMessage::decode(payload);
}

StreamRecorder::News StreamRecorder::frame(ByteView payload, Clock::time_point arrival) {
    std::optional<ConfigMessage> sets = std::exchange(pendingConfig_, std::nullopt);
    if (finished_ || failure_ || (!recording_ && !sets)) return {};
    News news;
    try {
        if (sets && (!recording_ || *sets != fileSets_)) {
            begin(*sets, payload, arrival);
            news.started = files_.back();
        } else {
            writeHeld(arrival);
        }
        held_ = Held{Bytes(payload.begin(), payload.end()), arrival, sets.has_value()};
        ++frames_;
    } catch (const Error& error) {
        news.failure = fail(error.what());
    }
    return news;
}

StreamRecorder::Summary StreamRecorder::finish(Clock::time_point stop) {
    if (!finished_) {
        finished_ = true;
        try {
            writeHeld(stop);
            closeFile();
        } catch (const Error& error) {
            fail(error.what());
        }
    }
    Summary summary{files_, frames_, Clock::duration{}, failure_};
    if (since_) summary.duration = stop - *since_;
    return summary;
}

std::filesystem::path StreamRecorder::nextName() const {
    if (files_.empty()) return file_;
    std::filesystem::path next = file_;
    next.replace_filename(file_.stem().string() + "-" + std::to_string(files_.size() + 1) +
                          file_.extension().string());
    return next;
}

void StreamRecorder::begin(const ConfigMessage& sets, ByteView keyFrame,
                           Clock::time_point arrival) {
    const auto size = frameSize(sets, keyFrame);
    if (!size) throw Error("Recording", 0, "A key frame whose size its parameter sets do not give");
    writeHeld(arrival);
    closeFile();
    const std::filesystem::path name = nextName();
    recording_ = std::make_unique<RecordingFile>(name, sets, size->width, size->height);
    files_.push_back(name);
    fileSets_ = sets;
    fileStart_ = arrival;
    if (!since_) since_ = arrival;
}

void StreamRecorder::writeHeld(Clock::time_point until) {
    if (!held_ || !recording_) return;
    const Held held = std::move(*std::exchange(held_, std::nullopt));
    recording_->write(held.frame, microsecondsOf(held.arrival - fileStart_),
                      microsecondsOf(until - held.arrival), held.isKey);
}

void StreamRecorder::closeFile() {
    if (auto recording = std::move(recording_)) recording->close();
}

std::string StreamRecorder::fail(const std::string& why) {
    failure_ = why;
    held_.reset();
    // What was written stays: a Matroska file plays up to its last frame.
    recording_.reset();
    return why;
}

}  // namespace kestrow::client
