// simkit-tracer <pid>: the kit's stand-in for a debugger attached to an app that
// waits for it. It attaches to the process (ptrace) and leaves it stopped, so the
// process is really traced; it tells whoever started it on descriptor 3 ("attached",
// or why not) and closes that. It stays until the process ends, or until it is asked
// to end (SIGTERM, SIGINT, SIGHUP): then it detaches and the process runs on.

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

namespace {

constexpr int kReport = 3;

void report(const std::string& text) {
    if (::fcntl(kReport, F_GETFD) < 0) return;
    std::string line = text + "\n";
    (void)!::write(kReport, line.data(), line.size());
    ::close(kReport);
}

int fail(const std::string& text) {
    report(text);
    return 1;
}

enum class Change { none, stopped, ended };

// The process's next change of state (with WNOHANG in flags: none when it has none).
Change nextChange(pid_t pid, int flags) {
    int status = 0;
    pid_t result;
    while ((result = ::waitpid(pid, &status, flags | __WALL)) < 0 && errno == EINTR) {
    }
    if (result < 0 || (result > 0 && (WIFEXITED(status) || WIFSIGNALED(status))))
        return Change::ended;
    return result == 0 ? Change::none : Change::stopped;
}

}  // namespace

int main(int argc, char** argv) {
    pid_t pid = 0;
    const char* text = argc == 2 ? argv[1] : "";
    auto [end, error] = std::from_chars(text, text + std::strlen(text), pid);
    if (argc != 2 || error != std::errc() || *end != '\0' || pid <= 0)
        return fail("usage: simkit-tracer <pid>");

    // Taken one at a time below, together with the process's changes (SIGCHLD).
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&signals, signal);
    ::sigprocmask(SIG_BLOCK, &signals, nullptr);

    if (::ptrace(PTRACE_ATTACH, pid, nullptr, nullptr) != 0) {
        return fail("Could not attach to process " + std::to_string(pid) + ": " +
                    std::strerror(errno));
    }
    // Attaching stops it; from then on it stays stopped, as under a debugger that
    // has not continued it.
    if (nextChange(pid, 0) == Change::ended)
        return fail("Process " + std::to_string(pid) + " ended while attaching.");
    report("attached");

    for (;;) {
        const int signal = ::sigwaitinfo(&signals, nullptr);
        if (signal < 0) continue;
        if (signal != SIGCHLD) {
            ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
            return 0;
        }
        Change change;
        while ((change = nextChange(pid, WNOHANG)) == Change::stopped) {
        }
        if (change == Change::ended) return 0;
    }
}
