#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/HubModel.h"

namespace kestrow {

// The hub's face in a terminal: prints the model's state as one block whenever
// it changes (summary, pairing code, streamed simulators, problems; never the
// same block twice in a row) and carries out typed commands. Writes only through
// `write`, which goes to the terminal the hub was started from, never the log.
// Used on the model's main thread.
class TerminalFace {
  public:
    struct Actions {
        std::function<void(std::string_view)> write;
        std::function<std::string()> report;  // the diagnostic report
        std::function<void()> quit;
    };

    static constexpr std::string_view confirmNewCode =
        "Every headset will have to enter a new code. Type yes to go on.";

    TerminalFace(std::shared_ptr<HubModel> model, Actions actions);

    // Prints the block if it differs from the last one printed, or always.
    void show(bool always = false);
    // One typed line.
    void command(std::string line);

    // The block for the model as it is now.
    static std::string block(const HubModel& model);
    // "ABCDEFGH" as "ABCD-EFGH".
    static std::string grouped(const std::string& code);

  private:
    void say(const std::string& text);

    std::shared_ptr<HubModel> model_;
    Actions actions_;
    std::string lastBlock_;
    bool confirming_ = false;
};

}  // namespace kestrow
