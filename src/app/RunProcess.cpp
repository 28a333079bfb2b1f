#include "app/RunProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>
#include <utility>

extern char** environ;

namespace kestrow {

namespace {

using Clock = std::chrono::steady_clock;

// Without a pidfd the child's exit is noticed by looking this often.
constexpr auto kExitCheckPeriod = std::chrono::milliseconds(20);

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Descriptor read, write;
};

// Reaps the child when the run ends early (an exception while collecting its
// output), so that it never stays behind as a zombie.
class RunningChild {
public:
    explicit RunningChild(pid_t pid) : pid_(pid) {}
    ~RunningChild() {
        if (reaped_) return;
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;

    pid_t pid() const { return pid_; }
    bool reaped() const { return reaped_; }

    // Collects the exit without waiting; true once the child has been reaped.
    bool tryReap(int& status) {
        int raw = 0;
        pid_t done;
        do {
            done = ::waitpid(pid_, &raw, WNOHANG);
        } while (done < 0 && errno == EINTR);
        if (done == pid_) {
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            reaped_ = true;
        } else if (done < 0) {
            // Reaped elsewhere (SIGCHLD ignored by the process): the status is lost.
            reaped_ = true;
        }
        return reaped_;
    }

private:
    pid_t pid_;
    bool reaped_ = false;
};

std::string describe(const std::filesystem::path& executable, int error) {
    return "Could not run " + executable.string() + ": " +
           std::error_code(error, std::generic_category()).message() + ".";
}

std::optional<Pipe> makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    Pipe pipe;
    pipe.read = Descriptor(fds[0]);
    pipe.write = Descriptor(fds[1]);
    return pipe;
}

// Starts the child; 0 and its pid, or the errno of the failure.
int spawn(const ProcessRequest& request, const Pipe& output, const Pipe& error, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error.write.get(), STDERR_FILENO);
    // Descriptors other threads opened without close-on-exec stay with us.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Signals this process ignores (SIGPIPE) would otherwise stay ignored in the child.
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program = request.executable.string();
    std::vector<char*> argv{program.data()};
    std::vector<std::string> arguments = request.arguments;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int failure = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failure;
}

// A descriptor that becomes readable when the child exits, or -1 on kernels
// without one. Called directly: glibc 2.36 declares pidfd_open without C linkage.
int exitNoticeOf(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

constexpr auto kNever = Clock::time_point::max();

int pollTimeout(Clock::time_point wake) {
    if (wake == kNever) return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

// Appends what one read gives; closes the pipe at end of file or on an error.
void readSome(Descriptor& pipe, std::string& into) {
    char buffer[65536];
    ssize_t n;
    do {
        n = ::read(pipe.get(), buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EAGAIN) {
        pipe.reset();
    }
}

// The limit's two steps: the polite request when it runs out, and the kill
// when the child still runs a grace period later.
class Termination {
public:
    explicit Termination(const ProcessRequest& request)
        : requestAt_(request.limit ? Clock::now() + *request.limit : kNever),
          killGrace_(request.killGrace) {}

    bool requested() const { return requested_; }

    // Sends what is due by now; returns when the next step is due.
    Clock::time_point advance(pid_t pid, Clock::time_point now) {
        if (!requested_ && now >= requestAt_) {
            ::kill(pid, SIGTERM);
            requested_ = true;
            killAt_ = now + killGrace_;
        }
        if (requested_ && !killed_ && now >= killAt_) {
            ::kill(pid, SIGKILL);
            killed_ = true;
        }
        if (!requested_) return requestAt_;
        return killed_ ? kNever : killAt_;
    }

private:
    Clock::time_point requestAt_;
    Clock::duration killGrace_;
    Clock::time_point killAt_ = kNever;
    bool requested_ = false;
    bool killed_ = false;
};

// Reads both pipes until each ends, reaps the child, and applies the limit.
void collect(const ProcessRequest& request, RunningChild& child, Descriptor& output,
             Descriptor& error, ProcessOutcome& outcome) {
    Descriptor exitNotice(exitNoticeOf(child.pid()));
    Termination termination(request);
    std::optional<Clock::time_point> exitedAt;

    while (true) {
        auto now = Clock::now();
        if (!child.reaped() && child.tryReap(outcome.status)) exitedAt = now;
        bool pipesOpen = output.isOpen() || error.isOpen();
        if (exitedAt && (!pipesOpen || now >= *exitedAt + request.drainAfterExit)) return;

        Clock::time_point wake = kNever;
        if (exitedAt) {
            wake = *exitedAt + request.drainAfterExit;
        } else {
            wake = termination.advance(child.pid(), now);
            outcome.timedOut = termination.requested();
            if (!exitNotice.isOpen()) wake = std::min(wake, now + kExitCheckPeriod);
        }

        pollfd fds[3];
        nfds_t count = 0;
        for (Descriptor* pipe : {&output, &error}) {
            if (pipe->isOpen()) fds[count++] = {pipe->get(), POLLIN, 0};
        }
        if (!exitedAt && exitNotice.isOpen()) fds[count++] = {exitNotice.get(), POLLIN, 0};
        if (::poll(fds, count, pollTimeout(wake)) <= 0) continue;  // timeout or EINTR: look again
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == output.get()) {
                readSome(output, outcome.output);
            } else if (fds[i].fd == error.get()) {
                readSome(error, outcome.errorOutput);
            }
        }
    }
}

}  // namespace

ProcessOutcome runProcess(const ProcessRequest& request) {
    ProcessOutcome outcome;
    auto output = makePipe();
    auto error = output ? makePipe() : std::nullopt;
    if (!error) {
        outcome.launchFailure = describe(request.executable, errno);
        return outcome;
    }
    pid_t pid = -1;
    if (int failure = spawn(request, *output, *error, pid)) {
        outcome.launchFailure = describe(request.executable, failure);
        return outcome;
    }
    // Only the child holds the write ends now, so its exit ends both streams.
    output->write.reset();
    error->write.reset();
    RunningChild child(pid);
    collect(request, child, output->read, error->read, outcome);
    return outcome;
}

}  // namespace kestrow
