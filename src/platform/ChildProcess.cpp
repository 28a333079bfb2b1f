#include "platform/ChildProcess.h"

#include <asio/posix/stream_descriptor.hpp>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/Spawn.h"
#include "shared/Error.h"

namespace kestrow {

namespace {

Error launchError(const std::filesystem::path& executable, int error) {
    return Error("Process", error,
                 "Could not run " + executable.string() + ": " + std::strerror(error));
}

// Lives as long as the process: children are reaped whoever still cares.
SerialQueue& reaper() {
    static SerialQueue* const queue = new SerialQueue("reaper");
    return *queue;
}

}  // namespace

std::shared_ptr<ChildProcess> ChildProcess::launch(const Request& request,
                                                   const std::shared_ptr<SerialQueue>& queue) {
    auto input = makePipe();
    std::optional<Pipe> output;
    if (input && request.outputPipe) output = makePipe();
    if (!input || (request.outputPipe && !output)) throw launchError(request.executable, errno);
    SpawnRequest spawn{.executable = request.executable,
                       .arguments = request.arguments,
                       .input = input->read.get(),
                       .output = output ? output->write.get() : -1,
                       .environment = request.environment};
    pid_t pid = -1;
    if (int failure = spawnChild(spawn, pid)) throw launchError(request.executable, failure);
    input->read.reset();
    if (output) output->write.reset();  // the child's exit ends its output

    int notice = exitNoticeOf(pid);
    if (notice < 0) {
        const int error = errno;
        killAndReap(pid);
        throw launchError(request.executable, error);
    }
    std::shared_ptr<ChildProcess> child(new ChildProcess(
        pid, std::move(input->write), output ? std::move(output->read) : Descriptor(), queue));
    reaper().post([notice, pid, weak = std::weak_ptr<ChildProcess>(child), afterExit = request.afterExit] {
        auto watch = std::make_shared<asio::posix::stream_descriptor>(reaper().context(), notice);
        watch->async_wait(asio::posix::stream_descriptor::wait_read,
                          [watch, pid, weak, afterExit](const asio::error_code&) {
                              int raw = 0;
                              pid_t done;
                              while ((done = ::waitpid(pid, &raw, 0)) < 0 && errno == EINTR) {
                              }
                              if (done != pid) return;
                              const int status = exitStatusOf(raw);
                              if (afterExit) afterExit(status);
                              // The owner hears of it on its own queue, if both are still there.
                              auto self = weak.lock();
                              auto owner = self ? self->queue_.lock() : nullptr;
                              if (!owner) return;
                              owner->post([weak, status] {
                                  if (auto self = weak.lock()) self->exited(status);
                              });
                          });
    });
    return child;
}

void ChildProcess::terminate() {
    if (!exited_) ::kill(pid_, SIGTERM);
}

void ChildProcess::exited(int status) {
    exited_ = true;
    if (auto handler = onExit) handler(status);
}

}  // namespace kestrow
