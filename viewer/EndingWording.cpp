#include "viewer/EndingWording.h"

namespace kestrow::viewer {

namespace {

constexpr std::string_view chooseOption = " Choose one with --hub NAME.";
constexpr std::string_view headsetUpdate = "Update kestrow-headset.";

}  // namespace

std::string windowWording(const client::Ending& ending, const std::string& simulator) {
    using Cause = client::Ending::Cause;
    switch (ending.cause) {
        case Cause::refused:
            return "The pairing code was not accepted. Check the code Kestrow shows on this "
                   "computer.";
        case Cause::notFound:
            if (!simulator.empty())
                return "No stream of " + simulator + " was found: the simulator is not open.";
            if (ending.message.find("--to") != std::string::npos) {
                return "No Kestrow hub was found. Start Kestrow on this computer, or give the "
                       "hub's address (host:port) above.";
            }
            return ending.message;
        case Cause::ambiguous:
            if (ending.message.ends_with(chooseOption)) {
                return ending.message.substr(0, ending.message.size() - chooseOption.size()) +
                       " Give the address (host:port) of the one to use above.";
            }
            return ending.message;
        case Cause::mismatch:
            // The client's advice names the terminal's headset; this one is the viewer.
            if (ending.message.ends_with(headsetUpdate)) {
                return ending.message.substr(0, ending.message.size() - headsetUpdate.size()) +
                       "Update kestrow-viewer.";
            }
            return ending.message;
        case Cause::ended:
            return ending.message;
    }
    return ending.message;
}

}  // namespace kestrow::viewer
