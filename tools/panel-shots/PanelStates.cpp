#include "PanelStates.h"

#include <QAbstractButton>

namespace kestrow {

namespace {

const std::string code = "JKMNPQRS";
const std::string notInstalled =
    "The simulator kit isn't installed. Kestrow shows the stand-in simulators of the kit that "
    "comes with it, in /usr/libexec/kestrow/simkit/Developer. Install Kestrow again, then press "
    "Try Again.";
const std::string tooOld =
    "This version of Kestrow can't talk to the one on Vision Pro. Update the older one.";
const std::string unreachable =
    "Vision Pro can't reach this computer: no network connection is available. Error: Network is "
    "down";

const BrowserStatus browserListening{
    .address = "https://studio-mac.local:7443/",
    .fingerprint =
        "3F:A2:91:0C:5B:E7:44:D8:16:7A:C3:09:B2:5E:F1:68:2D:90:4B:A7:E3:1C:56:8F:D4:"
        "0B:79:E2:35:C6:A8:14"};

}  // namespace

void press(Panel& panel, const char* name) {
    if (auto* button = panel.findChild<QAbstractButton*>(name)) button->click();
}

std::vector<PanelState> panelStates() {
    const Mismatch newerThere{.isThisOlder = true, .otherApp = "1.3"};
    const Mismatch olderThere{.isThisOlder = false, .otherApp = "0.0.9"};
    return {
        {"starting", {}},
        {"setup-problem", {.setupProblem = notInstalled}},
        {"ready", {.code = code, .status = {.isReady = true}}},
        {"streaming",
         {.code = code,
          .status = {.isReady = true,
                     .headsets = 1,
                     .open = {"iPhone 16 Pro", "iPad Air", "Apple Watch Series 10"},
                     .problems = {"iPhone-Duo: The stream ended unexpectedly. Press Copy Report "
                                  "and send it to us."}}}},
        {"update-here",
         {.code = code, .status = {.isReady = true, .mismatch = tooOld, .outdated = newerThere}}},
        {"update-there",
         {.code = code, .status = {.isReady = true, .mismatch = tooOld, .outdated = olderThere}}},
        {"mismatch-and-failure",
         {.code = code,
          .status = {.failure = unreachable, .mismatch = tooOld, .outdated = newerThere}}},
        {"long-texts",
         {.code = code,
          .status =
              {.isReady = true,
               .open = {"A simulator with a name far longer than any panel could show on one line"},
               .problems = {"iPhone-" + std::string(90, 'W') + ": could not start",
                            "Apple Watch: " + std::string(12, '<') + "b>not bold</b>"},
               .failure = "Error: " + std::string(120, 'x')}}},
        {"long-problem",
         {.setupProblem = "Could not change the code: could not write "
                          "/home/someone-with-a-long-name/.local/share/Kestrow/pairing-code.new. "
                          "Error: No space left on device"}},
        {"asking",
         {.code = code, .status = {.isReady = true}},
         [](Panel& panel) { press(panel, "newCode"); }},
        {"new-code",
         {.code = code, .status = {.isReady = true, .mismatch = tooOld}},
         [](Panel& panel) {
             press(panel, "newCode");
             press(panel, "confirmNewCode");
             panel.setFacts({.code = code});
             panel.setFacts({.code = "TUVWXYZA", .status = {.isReady = true, .mismatch = tooOld}});
         }},
        {"copied",
         {.code = code, .status = {.isReady = true}},
         [](Panel& panel) { press(panel, "copyCode"); }},
        {"browser", {.code = code, .status = {.isReady = true, .browser = browserListening}}},
        {"browser-problem",
         {.code = code,
          .status = {.isReady = true,
                     .browser = {.problem = "No port from 7443 to 7462 is free."}}}},
        {"browser-off", {.code = code, .status = {.isReady = true}, .browserAccess = false}},
        {"login-failed",
         {.code = code, .status = {.isReady = true}},
         [](Panel& panel) { press(panel, "opensAtLogin"); }},
    };
}

Panel::Actions SampleActions::actions() {
    return Panel::Actions{
        .tryAgain = [this] { calls.push_back("tryAgain"); },
        .newCode = [this] { calls.push_back("newCode"); },
        .report = [] { return std::string("Kestrow report"); },
        .quit = [this] { calls.push_back("quit"); },
        .openUrl = [this](const std::string& url) { calls.push_back("open " + url); },
        .opensAtLogin = [] { return false; },
        .setOpensAtLogin = [](bool) { return std::optional<std::string>(loginFailure); },
        .setBrowserAccess = [this](bool on) { calls.push_back(on ? "browser on" : "browser off"); },
    };
}

}  // namespace kestrow
