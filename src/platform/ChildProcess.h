#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/SerialQueue.h"

namespace kestrow {

// A child process that runs beside this one for as long as its owner holds it.
// Its standard input is a pipe whose writing end this object keeps and never
// writes to: the child sees end of input when the object goes, or when this
// process ends however it ends. Standard output and error are this process's.
// Every child is reaped by one process-wide reaper, also after its object and
// its owner's queue are gone, so none stays behind as a zombie; onExit runs on
// the owner's queue, and only while the object lives. Created, used and released
// on that queue.
class ChildProcess : public std::enable_shared_from_this<ChildProcess> {
  public:
    struct Request {
        std::filesystem::path executable;
        std::vector<std::string> arguments;  // after the program's own name
        // Set for the child, replacing inherited values of the same names.
        std::vector<std::pair<std::string, std::string>> environment = {};
    };

    // Throws kestrow::Error ("Process", errno) saying why it could not start.
    static std::shared_ptr<ChildProcess> launch(const Request& request,
                                                const std::shared_ptr<SerialQueue>& queue);

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Called once with the exit status, or 128 + the signal that ended the child.
    std::function<void(int status)> onExit;

    // Asks the child to terminate (SIGTERM); nothing once it has exited.
    void terminate();

  private:
    ChildProcess(pid_t pid, Descriptor input, std::weak_ptr<SerialQueue> queue)
        : pid_(pid), input_(std::move(input)), queue_(std::move(queue)) {}
    void exited(int status);

    pid_t pid_;
    Descriptor input_;
    std::weak_ptr<SerialQueue> queue_;
    bool exited_ = false;
};

}  // namespace kestrow
