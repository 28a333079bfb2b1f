#include "ui/SetupCheck.h"

#include "base/Trimmed.h"
#include "log/Log.h"
#include "platform/Environment.h"
#include "platform/Places.h"
#include "xcode/DeveloperFolder.h"
#include "xcode/XcodeTools.h"

namespace fs = std::filesystem;

namespace kestrow {

namespace {

// The stand-in kit installed with the product.
fs::path kitDeveloperFolder() {
    return places::resourcesDir() / "simkit" / "Developer";
}

}  // namespace

std::vector<fs::path> developerCandidates() {
    std::vector<fs::path> candidates;
    if (auto inUse = developerFolder()) candidates.push_back(*inUse);
    std::error_code error;
    fs::path selected =
        fs::read_symlink(places::configHome() / "kestrow-simkit" / "xcode_select_link", error);
    if (!error) candidates.push_back(selected);
    candidates.push_back(kitDeveloperFolder());
    return candidates;
}

std::optional<std::string> checkSetup() {
    return checkSetup(developerCandidates());
}

std::optional<std::string> checkSetup(const std::vector<fs::path>& candidates) {
    for (const fs::path& candidate : candidates) {
        if (!isExecutableFile(candidate / "usr" / "bin" / "simctl")) continue;
        chooseDeveloperFolder(candidate);
        log("Using " + candidate.string());
        auto error = simctl::list().run().error;
        if (!error) return std::nullopt;
        return "The simulator kit in " + candidate.string() +
               " doesn't answer. Check that its simctl runs, then press Try Again. Error: " +
               std::string(trimmed(*error));
    }
    return "The simulator kit isn't installed. Kestrow shows the stand-in simulators of the kit "
           "that comes with it, in " +
           kitDeveloperFolder().string() + ". Install Kestrow again, then press Try Again.";
}

}  // namespace kestrow
