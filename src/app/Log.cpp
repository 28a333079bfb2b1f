#include "app/Log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>

namespace kestrow {

namespace {

const std::string& logName() {
    static const std::string name = [] {
        const char* value = std::getenv("KESTROW_NAME");
        return value ? "[" + std::string(value) + "] " : std::string();
    }();
    return name;
}

// Set once before other threads start, then used only by one logging thread at a time.
std::optional<LogFile>& boundedLog() {
    static std::optional<LogFile> file;
    return file;
}

std::string timeOfDay() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03ld", local.tm_hour, local.tm_min,
                  local.tm_sec, now.tv_nsec / 1'000'000);
    return text;
}

}  // namespace

std::string logLine(std::string_view message) {
    std::string line = timeOfDay();
    line += ' ';
    line += logName();
    line += message;
    return line;
}

void log(std::string_view message) {
    std::string line = logLine(message);
    line += '\n';
    // One write(2) for the whole line: stdout is opened in append mode, so lines of
    // other processes land before or after it, never inside. Threads of this process
    // take turns on the mutex (the log file's state is theirs to share); the stream's
    // own lock keeps anything buffered by other stdio users in order.
    static std::mutex turns;
    const std::lock_guard turn(turns);
    flockfile(stdout);
    // Before the line, to follow a log another process moved aside; after it, to
    // move this one aside as soon as the line took it past its limit.
    auto& bounded = boundedLog();
    if (bounded) bounded->keepBounded();
    std::fflush(stdout);
    std::size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (bounded) bounded->keepBounded();
    funlockfile(stdout);
}

void keepLogBounded(const std::filesystem::path& file, std::uintmax_t limit) {
    boundedLog().emplace(file, limit);
}

}  // namespace kestrow
