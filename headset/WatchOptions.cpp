#include "headset/WatchOptions.h"

#include <limits>

#include "headset/Arguments.h"

namespace kestrow::headset {

WatchOptions WatchOptions::take(std::vector<std::string>& words) {
    constexpr long most = std::numeric_limits<int>::max();
    WatchOptions options;
    if (auto png = takeOption(words, "png")) {
        if (png->empty()) throw UsageError("--png needs a file name");
        options.png = *png;
    }
    if (auto every = takeOption(words, "every")) {
        if (!options.png) throw UsageError("--every needs --png");
        options.every = wholeArgument(*every, "--every", 1, most);
    }
    if (auto frames = takeOption(words, "frames"))
        options.frames = wholeArgument(*frames, "--frames", 1, most);
    if (auto seconds = takeOption(words, "for")) {
        options.duration = std::chrono::duration<double>(secondsArgument(*seconds, "--for", false));
    }
    if (auto stats = takeOption(words, "stats")) {
        options.statsPeriod =
            std::chrono::duration<double>(secondsArgument(*stats, "--stats", true));
    }
    return options;
}

}  // namespace kestrow::headset
