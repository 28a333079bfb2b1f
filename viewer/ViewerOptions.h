#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Announcer.h"
#include "viewer/ViewGeometry.h"

namespace kestrow::viewer {

// kestrow-viewer's command line:
//   kestrow-viewer [options] UDID        the streaming host of that simulator, through discovery
//   kestrow-viewer [options] --to HOST:PORT
//     --code CODE       the pairing code (else KESTROW_CODE, else asked in a dialog)
//     --size MODE       fit, 1:1 or true (fit)
//     --print-fps       the statistics lines on standard output every second
struct ViewerOptions {
    std::optional<std::string> udid;
    std::optional<Announcer::Endpoint> to;
    std::optional<std::string> code;
    SizeMode mode = SizeMode::fit;
    bool printFps = false;
    bool help = false;

    // arguments without the program's name. Throws headset::UsageError.
    static ViewerOptions parse(std::vector<std::string> arguments);
    static std::string_view usage();
};

}  // namespace kestrow::viewer
