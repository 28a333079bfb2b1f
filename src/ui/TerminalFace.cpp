#include "ui/TerminalFace.h"

#include <algorithm>

#include "base/Trimmed.h"
#include "shared/Printable.h"
#include "shared/Utf8.h"

namespace kestrow {

namespace {

constexpr std::string_view helpText =
    "Commands:\n"
    "  code       show the pairing code again\n"
    "  report     print the diagnostic report\n"
    "  new-code   make a new pairing code (every headset must enter it)\n"
    "  retry      try again after a setup problem\n"
    "  web on|off turn browser access on or off (kept for the next start)\n"
    "  quit       stop the hub and every stream\n"
    "  help       this list\n";

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

std::string codeText(const HubModel& model,
                     std::optional<std::string_view> instead = std::nullopt) {
    if (model.code().empty()) return "none yet";
    return instead ? std::string(*instead) : TerminalFace::grouped(model.code());
}

// What the face prints, with its own line feeds kept: names, problems and the
// report's log tail come from outside, and only printable text reaches the terminal.
std::string shown(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        result += printable(repairedUTF8(text.substr(start, end - start)));
        if (end < text.size()) result += '\n';
        start = end + 1;
    }
    return result;
}

}  // namespace

TerminalFace::TerminalFace(std::shared_ptr<HubModel> model, Actions actions)
    : model_(std::move(model)), actions_(std::move(actions)) {}

std::string_view TerminalFace::commands() {
    return helpText;
}

std::string TerminalFace::grouped(const std::string& code) {
    if (code.size() != 8) return code;
    return code.substr(0, 4) + "-" + code.substr(4);
}

std::string TerminalFace::block(const HubModel& model, std::optional<std::string_view> instead) {
    std::string text = "Kestrow: " + printable(model.summary()) + "\n";
    text += "  Pairing code: " + codeText(model, instead) + "\n";
    for (const auto& line : model.browserLines()) text += "  " + printable(line) + "\n";
    const HubStatus& status = model.status();
    // Names and problems hold outside text: a line break in one stays in its line.
    if (!status.open.empty()) text += "  Streaming: " + printable(joined(status.open)) + "\n";
    if (auto problem = model.problem()) text += "  Problem: " + printable(*problem) + "\n";
    for (const auto& line : status.problems) text += "  " + printable(line) + "\n";
    if (status.browser.problem) text += "  " + printable(*status.browser.problem) + "\n";
    return text;
}

void TerminalFace::show(bool always) {
    model_->assertMain();
    std::string text = block(*model_);
    if (!always && text == lastBlock_) return;
    lastBlock_ = text;
    sayCode(text, block(*model_, codeElsewhere()));
}

void TerminalFace::command(std::string line) {
    model_->assertMain();
    const std::string word(trimmed(line));
    if (confirming_) {
        confirming_ = false;
        if (word == "yes") {
            model_->newCode();
        } else {
            say("The pairing code stays as it is.\n");
        }
        return;
    }
    if (word.empty()) return;
    if (word == "code") {
        std::string browser;
        for (const auto& line : model_->browserLines()) browser += line + "\n";
        sayCode("Pairing code: " + codeText(*model_) + "\n" + browser,
                "Pairing code: " + codeText(*model_, codeElsewhere()) + "\n" + browser);
    } else if (word == "report") {
        say(actions_.report() + "\n");
    } else if (word == "new-code") {
        confirming_ = true;
        say(std::string(confirmNewCode).append("\n"));
    } else if (word == "retry") {
        if (model_->setupProblem()) {
            model_->start();
        } else {
            say("Nothing to retry: the hub is not held up by a setup problem.\n");
        }
    } else if (word == "web on" || word == "web off") {
        const bool on = word == "web on";
        if (model_->browserAccess() == on) {
            say(on ? "Browser access is on already.\n" : "Browser access is off already.\n");
        } else {
            model_->setBrowserAccess(on);  // the block that follows shows it
        }
    } else if (word == "quit") {
        actions_.quit();
    } else if (word == "help") {
        say(std::string(helpText));
    } else {
        say("Unknown command \"" + word + "\". " + std::string(helpText));
    }
}

void TerminalFace::say(const std::string& text) {
    sayCode(text, text);
}

void TerminalFace::sayCode(const std::string& withCode, const std::string& without) {
    if (actions_.terminal) actions_.terminal(shown(withCode));
    if (actions_.write) actions_.write(shown(without));
}

std::string_view TerminalFace::codeElsewhere() const {
    return actions_.terminal ? codeOnTerminal : codeNowhere;
}

}  // namespace kestrow
