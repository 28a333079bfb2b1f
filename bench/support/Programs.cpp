#include "Programs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "platform/Places.h"
#include "platform/Spawn.h"

namespace kestrow::bench {

namespace {

pid_t start(const ChildRequest& request) {
    SpawnedChild child;
    if (spawnChild(request, child) != 0)
        throw std::runtime_error("could not start " + request.executable.string());
    return child.pid;
}

int reap(pid_t pid) {
    return reapChild(pid, true).status;
}

}  // namespace

std::filesystem::path kestrowExecutable() {
    return places::executable().parent_path().parent_path() / "bin" / "kestrow";
}

std::filesystem::path kitTool() {
    return places::resourcesDir() / "xcrun";
}

void runKitTool(const std::vector<std::string>& arguments, const std::string& input) {
    // The input is small: it fits the pipe before the tool reads it.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    const bool written = ::write(pipe[1], input.data(), input.size()) == ssize_t(input.size());
    ::close(pipe[1]);
    if (!written) {
        ::close(pipe[0]);
        throw std::runtime_error("the kit tool's input did not fit its pipe");
    }
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int status = reap(start({.executable = kitTool(),
                                   .arguments = arguments,
                                   .input = ChildStream::of(pipe[0]),
                                   .output = ChildStream::of(quiet),
                                   .error = ChildStream::of(quiet)}));
    ::close(quiet);
    ::close(pipe[0]);
    if (status != 0) {
        std::string command = "xcrun";
        for (const auto& argument : arguments) command += " " + argument;
        throw std::runtime_error(command + " failed (exit " + std::to_string(status) + ")");
    }
}

Program::Program(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                 const std::vector<std::pair<std::string, std::string>>& environment,
                 const std::filesystem::path& log) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    try {
        pid_ = start({.executable = executable,
                      .arguments = arguments,
                      .environment = environment,
                      .input = ChildStream::of(pipe[0]),
                      .output = ChildStream::of(output),
                      .error = ChildStream::of(output)});
    } catch (...) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        ::close(output);
        throw;
    }
    ::close(pipe[0]);
    ::close(output);
    input_ = pipe[1];
}

Program::~Program() {
    ::close(input_);
    if (!waitUntil([this] { return !running(); }, std::chrono::seconds(20))) ::kill(pid_, SIGKILL);
    reap(pid_);
}

void Program::terminate() {
    ::kill(pid_, SIGTERM);
}

bool Program::running() const {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds every) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(every);
    }
    return true;
}

}  // namespace kestrow::bench
