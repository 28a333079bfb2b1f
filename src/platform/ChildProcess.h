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
// writes to, unless the owner takes it to feed the child: the child sees end of
// input when that end closes (with the object, or when this process ends however
// it ends). Standard output is a pipe for the owner to take, or this process's;
// standard error is this process's. Every child is reaped by one process-wide
// reaper, also after its object and its owner's queue are gone, so none stays
// behind as a zombie; onExit runs on the owner's queue, and only while the object
// lives. Created, used and released on that queue.
class ChildProcess : public std::enable_shared_from_this<ChildProcess> {
  public:
    struct Request {
        std::filesystem::path executable;
        std::vector<std::string> arguments;  // after the program's own name
        // Set for the child, replacing inherited values of the same names.
        std::vector<std::pair<std::string, std::string>> environment = {};
        bool outputPipe = false;  // standard output on a pipe: takeOutput()
        // Called with the exit status on the reaper's queue, also after the object
        // is gone: for what must be said of every exit, however it came.
        std::function<void(int status)> afterExit = {};
    };

    // Throws kestrow::Error ("Process", errno) saying why it could not start. The
    // queue is where onExit runs; none where the owner wants only afterExit.
    static std::shared_ptr<ChildProcess> launch(const Request& request,
                                                const std::shared_ptr<SerialQueue>& queue);

    // The writing end of the child's input, for an owner that feeds the child.
    Descriptor takeInput() { return std::move(input_); }
    // The reading end of the child's output, when the request asked for a pipe.
    Descriptor takeOutput() { return std::move(output_); }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Called once with the exit status, or 128 + the signal that ended the child.
    std::function<void(int status)> onExit;

    // Asks the child to terminate (SIGTERM); nothing once it has exited.
    void terminate();

  private:
    ChildProcess(pid_t pid, Descriptor input, Descriptor output, std::weak_ptr<SerialQueue> queue)
        : pid_(pid), input_(std::move(input)), output_(std::move(output)), queue_(std::move(queue)) {}
    void exited(int status);

    pid_t pid_;
    Descriptor input_;
    Descriptor output_;
    std::weak_ptr<SerialQueue> queue_;
    bool exited_ = false;
};

}  // namespace kestrow
