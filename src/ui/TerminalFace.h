#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/HubModel.h"

namespace kestrow {

// The hub's face in a terminal: prints the model's state as one block whenever
// it changes (summary, pairing code, browser access, streamed simulators,
// problems; never the same block twice in a row) and carries out typed commands. Writes only
// through its actions, never the log. The pairing code goes to the user's terminal only: where the
// output is a file or pipe, which others may read or keep, the block says where the code is
// instead. Everything it prints is printable (see shared/Printable.h) but for its line feeds: names
// and problems come from outside. Used on the model's main thread.
class TerminalFace {
  public:
    struct Actions {
        // The output that must not hold the pairing code (a file or a pipe); empty
        // when the output is the terminal itself, or there is none.
        std::function<void(std::string_view)> write;
        // The user's terminal, the only place shown the code; empty when there is none.
        std::function<void(std::string_view)> terminal;
        std::function<std::string()> report;  // the diagnostic report
        std::function<void()> quit;
    };

    static constexpr std::string_view codeOnTerminal = "shown on the terminal";
    static constexpr std::string_view codeNowhere = "shown only on a terminal";
    static constexpr std::string_view confirmNewCode =
        "Every headset will have to enter a new code. Type yes to go on.";

    TerminalFace(std::shared_ptr<HubModel> model, Actions actions);

    // Prints the block if it differs from the last one printed, or always.
    void show(bool always = false);
    // One typed line.
    void command(std::string line);

    // The block for the model as it is now, with the code or, in its place, `instead`.
    static std::string block(const HubModel& model,
                             std::optional<std::string_view> instead = std::nullopt);
    // The commands it takes, one a line, as "help" lists them.
    static std::string_view commands();
    // "ABCDEFGH" as "ABCD-EFGH".
    static std::string grouped(const std::string& code);

  private:
    void say(const std::string& text);
    // Text that holds the code for the terminal, and the same without it for the output.
    void sayCode(const std::string& withCode, const std::string& without);
    // What the output shows where the code would be.
    std::string_view codeElsewhere() const;

    std::shared_ptr<HubModel> model_;
    Actions actions_;
    std::string lastBlock_;
    bool confirming_ = false;
};

}  // namespace kestrow
