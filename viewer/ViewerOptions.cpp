/*
 * Turns the command line into a ViewerOptions, or throws client::UsageError with the words to
 * show. parse() works by removal: each known flag and option is taken out of the argument list, so
 * that what is left can only be the UDID. Combinations that contradict each other are checked
 * last, once all the values are known.
 */
#include "viewer/ViewerOptions.h"

#include "client/Arguments.h"

namespace kestrow::viewer {

namespace {

// Matching is exact, so "Fit" is refused.
SizeMode sizeModeNamed(const std::string& name) {
    if (name == "fit") return SizeMode::fit;
    if (name == "1:1") return SizeMode::actual;
    if (name == "true") return SizeMode::physical;
    throw client::UsageError("--size must be fit, 1:1 or true, not \"" + name + "\"");
}

// shortcutModifierNamed() decides which names are taken; this message and usage() spell them out
// again, so a name added there needs adding in both.
ShortcutModifier shortcutModifierArgument(const std::string& name) {
    if (auto modifier = shortcutModifierNamed(name)) return *modifier;
    throw client::UsageError("--shortcut-mod must be alt or meta, not \"" + name + "\"");
}

}  // namespace

// The text is a literal, so the returned view stays valid for the whole run.
std::string_view ViewerOptions::usage() {
    return "usage: kestrow-viewer [options] [--hub NAME | --to HOST:PORT]\n"
           "       kestrow-viewer [options] UDID [--to HOST:PORT]\n"
           "\n"
           "Without a UDID, lists the simulators of a Kestrow hub in a window, with buttons to "
           "open\n"
           "(watch), shut down and deploy to each. With one, watches and drives that simulator's\n"
           "stream in a window, as a headset does.\n"
           "\n"
           "  --hub NAME       the hub of that name, when discovery finds several\n"
           "  --to HOST:PORT   connect to the hub (or, with a UDID, the streaming host) at that "
           "address\n"
           "                   instead of looking it up\n"
           "  --code CODE      the pairing code Kestrow shows on this computer (or KESTROW_CODE; "
           "without\n"
           "                   either, the viewer asks once)\n"
           "  --size MODE      fit (to the window), 1:1 (a picture pixel per screen pixel) or "
           "true\n"
           "                   (the device's physical size)\n"
           "  --print-fps      print the statistics on standard output every second\n"
           "  --latency-log FILE\n"
           "                   append each shown picture's glass-to-glass time in milliseconds to\n"
           "                   FILE, a line each (with the stand-in simulator on this machine)\n"
           "  --shortcut-mod alt|meta\n"
           "                   the modifier of the stream window's own shortcuts (alt, or meta:\n"
           "                   the Super key), kept for later runs; every other key types into\n"
           "                   the device\n"
           "\n"
           "In a stream window, press Alt+? (or Super+?) for the keyboard shortcuts.\n";
}

ViewerOptions ViewerOptions::parse(std::vector<std::string> arguments) {
    ViewerOptions options;
    // Only noted here: parsing goes on, so a bad --size beside --help still throws before main()
    // looks at the flag.
    options.help = client::takeFlag(arguments, {"-h", "--help"});
    options.printFps = client::takeFlag(arguments, {"--print-fps"});
    options.code = client::takeOption(arguments, "code");
    if (auto log = client::takeOption(arguments, "latency-log")) options.latencyLog = *log;
    if (auto to = client::takeOption(arguments, "to")) options.to = client::endpointArgument(*to);
    options.hub = client::takeOption(arguments, "hub");
    if (auto size = client::takeOption(arguments, "size")) options.mode = sizeModeNamed(*size);
    if (auto modifier = client::takeOption(arguments, "shortcut-mod"))
        options.shortcutModifier = shortcutModifierArgument(*modifier);
    // Stands after the last take call, so that the known options are gone before the rest is
    // checked; a new option belongs above this line.
    client::refuseOptions(arguments, "kestrow-viewer");
    if (arguments.size() > 1)
        throw client::UsageError("one simulator at a time: " + arguments[0] + " or " +
                                 arguments[1]);
    if (!arguments.empty()) {
        // An empty argument, as from an unset shell variable in quotes, would otherwise count as a
        // given UDID and open a stream window instead of the list.
        if (arguments[0].empty()) throw client::UsageError("a simulator's UDID cannot be empty");
        options.udid = arguments[0];
    }
    // --to needs no such check, since main() hands the address to whichever window it opens.
    if (options.udid && options.hub)
        throw client::UsageError(
            "--hub chooses the hub of the device list: give it without a UDID");
    if (options.hub && options.to)
        throw client::UsageError("--hub or --to, not both: the address names the hub");
    return options;
}

}  // namespace kestrow::viewer
