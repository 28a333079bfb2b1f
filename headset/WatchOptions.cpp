#include "headset/WatchOptions.h"

#include <limits>

#include "client/Arguments.h"
#include "client/RecordingFile.h"
#include "client/StreamRecorder.h"

namespace kestrow::headset {

WatchOptions WatchOptions::take(std::vector<std::string>& words) {
    constexpr long most = std::numeric_limits<int>::max();
    WatchOptions options;
    if (auto png = client::takeOption(words, "png")) {
        if (png->empty()) throw client::UsageError("--png needs a file name");
        options.png = *png;
    }
    if (auto record = client::takeOption(words, "record")) {
        if (record->empty()) throw client::UsageError("--record needs a file name");
        options.record = client::StreamRecorder::named(*record);
        if (!client::RecordingFile::isContainer(*options.record))
            throw client::UsageError("--record writes a .mkv or .mp4 file, not " + *record);
    }
    if (auto every = client::takeOption(words, "every")) {
        if (!options.png) throw client::UsageError("--every needs --png");
        options.every = client::wholeArgument(*every, "--every", 1, most);
    }
    if (auto frames = client::takeOption(words, "frames"))
        options.frames = client::wholeArgument(*frames, "--frames", 1, most);
    if (auto seconds = client::takeOption(words, "for")) {
        options.duration =
            std::chrono::duration<double>(client::secondsArgument(*seconds, "--for", false));
    }
    if (auto stats = client::takeOption(words, "stats")) {
        options.statsPeriod =
            std::chrono::duration<double>(client::secondsArgument(*stats, "--stats", true));
    }
    return options;
}

}  // namespace kestrow::headset
