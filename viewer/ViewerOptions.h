#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Announcer.h"
#include "viewer/ShortcutModifier.h"
#include "viewer/ViewGeometry.h"

namespace kestrow::viewer {

// kestrow-viewer's command line:
//   kestrow-viewer [options]             the device list of the hub found through discovery
//     --hub NAME        the hub of that name, when there are several
//     --to HOST:PORT    the hub at that address
//   kestrow-viewer [options] UDID        the stream of that simulator, through discovery
//     --to HOST:PORT    the streaming host at that address
//     --code CODE       the pairing code (else KESTROW_CODE, else asked in a dialog)
//     --size MODE       fit, 1:1 or true (fit)
//     --print-fps       the statistics lines on standard output every second
//     --latency-log FILE  each shown picture's glass to glass, in ms, a line each
//     --shortcut-mod alt|meta  the modifier of the window's own shortcuts, kept
struct ViewerOptions {
    std::optional<std::string> udid;
    std::optional<Announcer::Endpoint> to;  // the hub's without a UDID, else the streaming host's
    std::optional<std::string> hub;
    std::optional<std::string> code;
    SizeMode mode = SizeMode::fit;
    bool printFps = false;
    std::optional<std::filesystem::path> latencyLog;
    std::optional<ShortcutModifier> shortcutModifier;
    bool help = false;

    // arguments without the program's name. Throws client::UsageError.
    static ViewerOptions parse(std::vector<std::string> arguments);
    static std::string_view usage();
};

}  // namespace kestrow::viewer
