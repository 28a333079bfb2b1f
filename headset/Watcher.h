#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/PictureWriter.h"
#include "client/StreamReceiver.h"
#include "client/StreamRecorder.h"
#include "headset/InputSender.h"
#include "headset/WatchOptions.h"
#include "platform/LineReader.h"

namespace kestrow::headset {

// `watch`: what a headset does with a streaming host. It prints the hello, plays
// the video, measures it (a statistics line every period), pings with the last
// round trip, writes pictures when asked, records the video with --record, and sends the input
// commands typed on standard input, one per line. Messages it cannot use are reported once each
// kind, skipped and counted, and watching goes on. Everything runs on the queue.
class Watcher : public std::enable_shared_from_this<Watcher> {
  public:
    struct Settings {
        std::chrono::milliseconds pingPeriod{1000};
        std::chrono::milliseconds confirmLimit{
            5000};  // for the host to take the input before quitting
    };

    // finish receives the exit status once, when watching is over.
    Watcher(SerialQueue& queue, client::SessionSetup setup, WatchOptions options, Settings settings,
            std::function<void(int)> finish);

    void start();
    // The user wants to stop: the latest picture is written, then finish(0).
    void stop();

  private:
    void ready();
    void ended(const client::Ending& ending);
    void hello(const Hello& hello);
    void hinge(float degrees);
    void shown(std::shared_ptr<const client::Picture> picture);
    void recorded(Kind kind, ByteView payload);
    void finishRecording();

    void typed(const std::string& line);
    void quitWhenTaken();
    void writeNow(const std::filesystem::path& file);
    void pictureFailed(const std::filesystem::path& file, const std::string& why);
    void wrapUp(int status);

    SerialQueue& queue_;
    client::SessionSetup setup_;
    WatchOptions options_;
    std::function<void(int)> finish_;
    Settings settings_;
    std::shared_ptr<client::StreamReceiver> stream_;
    std::shared_ptr<InputSender> sender_;
    std::shared_ptr<client::PictureWriter> writer_;
    std::unique_ptr<LineReader> input_;
    std::unique_ptr<client::StreamRecorder> recorder_;
    std::shared_ptr<const client::Picture> latest_;
    bool latestWritten_ = false;
    bool pictureFailed_ = false;
    std::vector<std::filesystem::path>
        firstPictureFiles_;  // typed pngs waiting for the first picture
    long pictures_ = 0;
    std::optional<float> hinge_;
    Timer durationTimer_;
    Timer confirmTimer_;
    bool quitting_ = false;  // quit was typed: later lines are not read
    int status_ = 0;
    bool wrappingUp_ = false;
};

}  // namespace kestrow::headset
