#include <gtest/gtest.h>

#include "client/Ending.h"
#include "shared/Wire.h"
#include "viewer/EndingWording.h"

namespace kestrow::viewer {
namespace {

using client::Ending;

// The client's endings are written for a terminal; a window never shows its options.
TEST(EndingWording, AWindowSaysWhatItsUserCanDoThere) {
    // "… Update kestrow-headset.": the viewer is the one to update.
    const Ending older = client::endingFor("", Mismatch{.isThisOlder = true, .otherApp = "9.9.9"});
    struct Case {
        Ending ending;
        std::string simulator;
        std::string expected;
    };
    const Case cases[] = {
        {client::endingFor(std::string(Wire::refusedCode), std::nullopt), "",
         "The pairing code was not accepted. Check the code Kestrow shows on this computer."},
        {{Ending::Cause::notFound,
          "No streaming host for simulator ABC was found. Start one with `kestrow ABC` (the "
          "simulator must be booted), or open the simulator from a headset."},
         "iPhone 16 Pro",
         "No stream of iPhone 16 Pro was found: the simulator is not open."},
        {{Ending::Cause::notFound,
          "No Kestrow hub was found. Start kestrow on the Mac, or give the hub's address with "
          "--to HOST:PORT."},
         "",
         "No Kestrow hub was found. Start Kestrow on this computer, or give the hub's address "
         "(host:port) above."},
        {{Ending::Cause::ambiguous,
          "Several Kestrow hubs were found: \"A\", \"B\". Choose one with --hub NAME."},
         "",
         "Several Kestrow hubs were found: \"A\", \"B\". Give the address (host:port) of the one "
         "to use above."},
        {{Ending::Cause::ended, "The connection was reset."}, "", "The connection was reset."},
        {older, "iPhone",
         older.message.substr(0, older.message.rfind("Update ")) + "Update kestrow-viewer."},
    };
    for (const auto& [ending, simulator, expected] : cases) {
        const std::string worded = windowWording(ending, simulator);
        EXPECT_EQ(worded, expected) << ending.message;
        for (const char* terminal : {"--", "KESTROW_CODE", "`kestrow"})
            EXPECT_EQ(worded.find(terminal), std::string::npos) << worded;
    }
}

}  // namespace
}  // namespace kestrow::viewer
