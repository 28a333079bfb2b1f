#include "simkit/tools/simkit/Tracer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "simkit/tools/ToolFailure.h"

extern char** environ;

namespace kestrow::simkit {

namespace {

// Everything the tracer writes to its report descriptor, until it closes it.
std::string readReport(int fd) {
    std::string text;
    char buffer[256];
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, 10000);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return text.empty() ? "The tracer did not answer." : text;
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

pid_t startTracer(const std::filesystem::path& tracer, pid_t pid) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        throw ToolFailure(1, std::string("Could not start the tracer: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, report[1], 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Its own session: a Ctrl-C meant for the terminal does not end it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    std::string program = tracer.string();
    std::string target = std::to_string(pid);
    char* argv[] = {program.data(), target.data(), nullptr};
    pid_t started = 0;
    int result = ::posix_spawn(&started, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(report[1]);
    if (result != 0) {
        ::close(report[0]);
        throw ToolFailure(1,
                          "Could not start the tracer " + program + ": " + std::strerror(result));
    }
    std::string said = readReport(report[0]);
    ::close(report[0]);
    if (said == "attached\n") return started;
    ::kill(started, SIGTERM);
    while (::waitpid(started, nullptr, 0) < 0 && errno == EINTR) {
    }
    throw ToolFailure(1, said.empty() ? "The tracer ended without attaching." : said);
}

}  // namespace kestrow::simkit
