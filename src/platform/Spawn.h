#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kestrow {

// A child process to start: its standard streams are the given descriptors, or
// this process's own where a descriptor is -1.
struct SpawnRequest {
    std::filesystem::path executable = {};
    std::vector<std::string> arguments = {};  // after the program's own name, each one word
    int input = -1;
    int output = -1;
    int error = -1;
    // Variables set for the child, replacing any inherited value of the same name.
    std::vector<std::pair<std::string, std::string>> environment = {};
};

// Starts the child with this process's environment and request.environment, an empty signal mask,
// default handling of every signal (this process ignores SIGPIPE; its children must not) and no
// descriptor beyond the three standard ones. Returns 0 and sets pid, or returns the errno of the
// failure.
int spawnChild(const SpawnRequest& request, pid_t& pid);

// A descriptor that becomes readable when the child exits, or -1 on kernels without one.
int exitNoticeOf(pid_t pid);

// What collecting a child's exit gave: it still runs (only when not waiting), it
// exited with status (its code, or 128 + the signal that ended it), or it was
// reaped elsewhere (SIGCHLD ignored by the process) and its status is lost.
struct Reaped {
    enum class State { running, exited, lost } state = State::running;
    int status = -1;
};
// Collects the child's exit, waiting for it or only looking. The one place a child
// is reaped.
Reaped reapChild(pid_t pid, bool wait);

// Kills the child and reaps it at once: for a child its owner gives up on, so that
// it never stays behind as a zombie.
void killAndReap(pid_t pid);

// The exit status of a reaped child: its code, or 128 + the signal that ended it.
int exitStatusOf(int waitStatus);

}  // namespace kestrow
