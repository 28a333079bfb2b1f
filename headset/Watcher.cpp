#include "headset/Watcher.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "base/Error.h"
#include "base/Weak.h"
#include "base/Words.h"
#include "client/Arguments.h"
#include "headset/CloseReport.h"
#include "headset/Console.h"
#include "headset/ExitStatus.h"
#include "shared/Hello.h"

namespace kestrow::headset {

Watcher::Watcher(SerialQueue& queue, client::SessionSetup setup, WatchOptions options,
                 Settings settings, std::function<void(int)> finish)
    : queue_(queue),
      setup_(std::move(setup)),
      options_(std::move(options)),
      finish_(std::move(finish)),
      settings_(settings) {}

void Watcher::start() {
    queue_.assertCurrent();
    auto self = shared_from_this();
    client::StreamReceiver::Handlers handlers{
        .ready = weakly(self, [](Watcher& watcher) { watcher.ready(); }),
        .hello = weakly(self, [](Watcher& watcher, const Hello& hello) { watcher.hello(hello); }),
        .picture = weakly(self,
                          [](Watcher& watcher, std::shared_ptr<const client::Picture> picture) {
                              watcher.shown(std::move(picture));
                          }),
        .hinge = weakly(self, [](Watcher& watcher, float degrees) { watcher.hinge(degrees); }),
        .problem =
            [](const std::string& what) {
                warn("Skipping " + what + " (reported once; the statistics count the rest).");
            },
        .statistics = [](const std::string& line) { say(line); },
        .refused = [](const std::string& problem) { warn(problem); },
        .clipboard = [](const std::string& text) { say("clipboard: " + text); },
        .confirmed = weakly(self, [](Watcher& watcher) { watcher.wrapUp(exitStatus::done); }),
        .ended = weakly(
            self, [](Watcher& watcher, const client::Ending& ending) { watcher.ended(ending); }),
    };
    if (options_.record) {
        recorder_ = std::make_unique<client::StreamRecorder>(*options_.record);
        handlers.video = weakly(self, [](Watcher& watcher, Kind kind, ByteView payload) {
            watcher.recorded(kind, payload);
        });
    }
    stream_ = std::make_shared<client::StreamReceiver>(
        queue_, setup_,
        client::StreamReceiver::Settings{
            .pingPeriod = settings_.pingPeriod,
            .statisticsPeriod = std::chrono::duration_cast<Duration>(options_.statsPeriod)},
        std::move(handlers));
    sender_ = std::make_shared<InputSender>(
        queue_, weakly(self, [](Watcher& watcher, Kind kind, ByteView payload) {
            watcher.stream_->send(kind, payload);
        }));
    if (options_.png) {
        writer_ = std::make_shared<client::PictureWriter>(
            queue_, weakly(self, [](Watcher& watcher, const std::filesystem::path& file,
                                    const std::string& why) { watcher.pictureFailed(file, why); }));
    }
    stream_->start();
}

void Watcher::stop() {
    queue_.assertCurrent();
    wrapUp(exitStatus::done);
}

void Watcher::ready() {
    queue_.assertCurrent();
    const client::Target& target = setup_.target;
    say("Connected to " + (target.name.empty()
                               ? target.to->host + ":" + std::to_string(target.to->port)
                               : target.name));
    auto self = shared_from_this();
    if (options_.duration) {
        durationTimer_ =
            queue_.after(std::chrono::duration_cast<Duration>(*options_.duration),
                         weakly(self, [](Watcher& watcher) { watcher.wrapUp(exitStatus::done); }));
    }
    try {
        input_ = std::make_unique<LineReader>(
            queue_,
            weakly(self, [](Watcher& watcher, const std::string& line) { watcher.typed(line); }));
    } catch (const Error& error) {
        warn(error.what());
        wrapUp(exitStatus::localFailure);
    }
}

void Watcher::ended(const client::Ending& ending) {
    queue_.assertCurrent();
    warn(ending.message);
    wrapUp(exitStatusOf(ending));
}

void Watcher::hello(const Hello& hello) {
    queue_.assertCurrent();
    say("hello " + std::string(asText(dumpJSON(hello.toJSON()))));
}

void Watcher::shown(std::shared_ptr<const client::Picture> picture) {
    queue_.assertCurrent();
    latest_ = std::move(picture);
    latestWritten_ = false;
    ++pictures_;
    for (const auto& file : std::exchange(firstPictureFiles_, {})) writeNow(file);
    if (options_.png && (pictures_ - 1) % options_.every == 0) {
        writer_->offer(latest_, *options_.png);
        latestWritten_ = true;
    }
    if (options_.frames && pictures_ >= *options_.frames) wrapUp(exitStatus::done);
}

void Watcher::recorded(Kind kind, ByteView payload) {
    queue_.assertCurrent();
    if (kind == Kind::config) {
        recorder_->config(payload);
        return;
    }
    const auto news = recorder_->frame(payload, client::StreamRecorder::Clock::now());
    if (news.started) {
        say(*news.started == recorder_->file()
                ? "Recording " + news.started->string()
                : "The picture changed: recording goes on in " + news.started->string());
    }
    if (news.failure) {
        warn(*news.failure);
        wrapUp(exitStatus::localFailure);
    }
}

void Watcher::finishRecording() {
    const auto summary = recorder_->finish(client::StreamRecorder::Clock::now());
    if (summary.files.empty()) {
        // A file that could not be made has said so already.
        if (summary.failure) return;
        warn("No key frame came: nothing was recorded to " + recorder_->file().string() + ".");
        if (status_ == exitStatus::done) status_ = exitStatus::localFailure;
        return;
    }
    std::string files;
    for (const auto& file : summary.files) files += (files.empty() ? "" : ", ") + file.string();
    char figures[64];
    std::snprintf(figures, sizeof figures, ": %ld frames, %.2f s", summary.frames,
                  std::chrono::duration<double>(summary.duration).count());
    say("Recorded " + files + figures);
}

void Watcher::hinge(float degrees) {
    queue_.assertCurrent();
    if (hinge_ == degrees) return;
    hinge_ = degrees;
    char text[48];
    std::snprintf(text, sizeof text, "hinge %.1f", double(degrees));
    say(text);
}

void Watcher::typed(const std::string& line) {
    queue_.assertCurrent();
    if (wrappingUp_ || quitting_) return;
    std::vector<std::string> words = whitespaceWords(line);
    if (words.empty() || words[0].starts_with('#')) return;
    const std::string& command = words[0];
    try {
        if (command == "quit" || command == "exit") {
            quitWhenTaken();
        } else if (command == "help") {
            say("Commands, one a line:\n" + std::string(InputCommand::usage()) +
                "  png [FILE]                 write the latest picture now\n"
                "  quit                       stop watching");
        } else if (command == "png") {
            if (words.size() > 2) throw client::UsageError("usage: png [FILE]");
            if (words.size() == 1 && !options_.png)
                throw client::UsageError("png needs a FILE when watch has no --png");
            // In turn with the commands typed before it, as quit is.
            const std::filesystem::path file =
                words.size() == 2 ? std::filesystem::path(words[1]) : *options_.png;
            sender_->whenIdle(
                weakly(shared_from_this(), [file](Watcher& watcher) { watcher.writeNow(file); }));
        } else {
            InputCommand input = InputCommand::parse(std::move(words));
            if (auto feature = input.feature(); feature && !stream_->uses(*feature))
                throw client::UsageError(input.featureMissing());
            sender_->play(std::move(input));
        }
    } catch (const client::UsageError& error) {
        warn(error.what());
    }
}

// Commands are played in order: quitting waits for those typed before it, and for
// the host to have taken them.
void Watcher::quitWhenTaken() {
    quitting_ = true;
    sender_->whenIdle(weakly(shared_from_this(), [](Watcher& watcher) {
        if (watcher.wrappingUp_) return;
        watcher.stream_->confirm();
        watcher.confirmTimer_ = watcher.queue_.after(
            watcher.settings_.confirmLimit, weakly(watcher.shared_from_this(), [](Watcher& late) {
                warn("The host did not confirm the input in time; it may not have arrived.");
                late.wrapUp(exitStatus::connectionEnded);
            }));
    }));
}

void Watcher::writeNow(const std::filesystem::path& file) {
    queue_.assertCurrent();
    if (wrappingUp_) return;
    if (!latest_) {
        say("No picture yet: " + file.string() + " is written with the first one.");
        firstPictureFiles_.push_back(file);
        return;
    }
    if (!writer_) {
        writer_ = std::make_shared<client::PictureWriter>(
            queue_, weakly(shared_from_this(),
                           [](Watcher& watcher, const std::filesystem::path& failed,
                              const std::string& why) { watcher.pictureFailed(failed, why); }));
    }
    writer_->offer(latest_, file);
    if (options_.png && file == *options_.png) latestWritten_ = true;
}

void Watcher::pictureFailed(const std::filesystem::path& file, const std::string& why) {
    queue_.assertCurrent();
    // A picture asked for by a typed png is the user's to retry; only the --png
    // file, which watching exists to keep up to date, ends watching.
    if (!options_.png || file != *options_.png) {
        warn(why);
        return;
    }
    if (pictureFailed_) return;  // pictures still waiting fail the same way: one message says it
    pictureFailed_ = true;
    warn(why);
    if (wrappingUp_) {
        status_ = exitStatus::localFailure;
    } else {
        wrapUp(exitStatus::localFailure);
    }
}

void Watcher::wrapUp(int status) {
    queue_.assertCurrent();
    if (wrappingUp_) return;
    wrappingUp_ = true;
    status_ = status;
    for (const auto& file : firstPictureFiles_) {
        warn("No picture came: " + file.string() + " was not written.");
        if (status_ == exitStatus::done) status_ = exitStatus::localFailure;
    }
    if (recorder_) finishRecording();
    durationTimer_.cancel();
    confirmTimer_.cancel();
    if (sender_) sender_->stop();
    input_.reset();
    if (stream_) stream_->close();
    if (options_.png && latest_ && !latestWritten_) writer_->offer(latest_, *options_.png);
    auto done =
        weakly(shared_from_this(), [](Watcher& watcher) { watcher.finish_(watcher.status_); });
    if (writer_) {
        writer_->whenWritten(std::move(done));
    } else {
        queue_.post(std::move(done));
    }
}

}  // namespace kestrow::headset
