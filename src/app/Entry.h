#pragma once

#include <functional>
#include <string>

namespace kestrow {

// What each role does once the process is prepared. The entry point owns the
// order of preparation; the roles own everything after it.
struct Roles {
    // Runs the hub role on the main thread; its result is the process's exit status.
    // terminal is where standard output went before the log took it over (closed
    // on exec), or -1 when there was nothing there.
    std::function<int(int terminal)> hub;
    // Asks the running hub to show its panel; called on a background queue when a
    // second hub start hands over to this one.
    std::function<void()> showPanel;
    // Runs the host role for the requested simulator. Never returns.
    std::function<void(const std::string& udid)> host;
    // What -h and --help print.
    std::string usage;
};

// Prints the usage and returns 0 when the command line asks for it, and says
// which argument is wrong on standard error and returns 2 when one is, before
// anything else happens. Otherwise picks the role from the command line and
// prepares the process for it: no core
// dumps and no pairing code or key in the environment (both roles), the single
// hub instance, the log folder, its rotation and the redirected output (hub
// role), line-buffered output and an ignored broken-pipe signal (both), and the
// end-of-input watch of a host started by a hub (KESTROW_HUB). A hub start that
// can neither be the only hub nor reach the running one says why on standard
// error and returns 1.
int runEntry(int argc, const char* const* argv, const Roles& roles);

}  // namespace kestrow
