#include "headset/CloseReport.h"

#include "headset/Console.h"
#include "headset/ExitStatus.h"
#include "shared/AppVersion.h"
#include "shared/Wire.h"

namespace kestrow::headset {

Ending endingFor(const std::string& reason, const std::optional<Mismatch>& mismatch) {
    if (mismatch) {
        const std::string versions = "(the Mac has " +
                                     mismatch->otherApp.value_or("an unknown version") +
                                     ", this stand-in has " + appVersion() + ")";
        if (mismatch->isThisOlder) {
            return {exitStatus::versionMismatch,
                    "This headset stand-in is too old for Kestrow on the Mac " + versions +
                        ". Update kestrow-headset."};
        }
        return {exitStatus::versionMismatch,
                "Kestrow on the Mac is too old for this headset stand-in " + versions +
                    ". Update Kestrow on the Mac."};
    }
    if (reason == Wire::refusedCode) {
        return {exitStatus::pairingRefused,
                reason +
                    ". Check the code Kestrow shows on the Mac and give it with --code or "
                    "KESTROW_CODE."};
    }
    if (reason == Wire::otherSideEnded) {
        return {exitStatus::connectionEnded,
                reason + ": the Mac stopped this stream, or another headset took it over."};
    }
    if (reason == Wire::badMessage) {
        return {exitStatus::connectionEnded,
                "The Mac sent a message this stand-in cannot read (" + reason + ")."};
    }
    return {exitStatus::connectionEnded, reason};
}

void tellEnding(const Ending& ending) {
    warn((ending.status == exitStatus::usage ? "kestrow-headset: " : "") + ending.message);
}

}  // namespace kestrow::headset
