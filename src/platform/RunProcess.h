#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrow {

// One child process to run to its end with runProcess().
struct ProcessRequest {
    std::filesystem::path executable = {};
    std::vector<std::string> arguments = {};  // after the program's own name, each one word
    // Variables set for the child, replacing any inherited value of the same name.
    std::vector<std::pair<std::string, std::string>> environment = {};
    // When the limit runs out the child is asked to terminate (SIGTERM); a child
    // that ignores the request is killed once killGrace has passed too, so the
    // limit bounds the call.
    std::optional<std::chrono::steady_clock::duration> limit = {};
    std::chrono::steady_clock::duration killGrace = std::chrono::seconds(5);
    // A child can leave its output pipes open in a process it started and left
    // running; reading stops this long after the child itself has exited.
    std::chrono::steady_clock::duration drainAfterExit = std::chrono::seconds(2);
};

struct ProcessOutcome {
    std::optional<std::string> launchFailure;  // why the child could not be started
    std::string output;                        // standard output, byte for byte
    std::string errorOutput;                   // standard error, byte for byte
    int status = -1;        // the exit status, or 128 + the signal that ended the child
    bool timedOut = false;  // the limit ran out while the child was running
    bool stopped = false;   // the pool it ran on was stopping (ChildStop): ended or not started
};

// Runs the child with this process's standard input and environment (with
// request.environment), its standard
// output and error on two pipes read together (a child filling one while the
// other is unread never stalls), an empty signal mask, default handling of every
// signal and no other inherited descriptor. Blocks until the child has exited and
// has been reaped; never throws for a failure of the child or its launch. On a
// pool that is stopping (ChildStop::current()) the child is ended at once, or not
// started.
ProcessOutcome runProcess(const ProcessRequest& request);

}  // namespace kestrow
