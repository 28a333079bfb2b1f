// The process table as tests read it, and the scripts tests run as processes.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace kestrow::test {

namespace {

// The text of /proc/<pid>/stat, or nothing when the process is gone: processes of
// other tests end while the folder is read, and a read of a vanished process fails.
std::string readStat(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[1024];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

std::vector<ProcessEntry> processes() {
    std::vector<ProcessEntry> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const std::string stat = readStat(entry.path() / "stat");
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        ProcessEntry process;
        process.pid = std::stoi(pid);
        process.name = stat.substr(open + 1, close - open - 1);
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &process.state, &process.parent) != 2)
            continue;
        found.push_back(std::move(process));
    }
    return found;
}

char processState(pid_t pid) {
    const std::string stat = readStat("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

namespace {

const fs::path strace = "/usr/bin/strace";

pid_t tracerOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("TracerPid:")) return std::stoi(line.substr(10));
    }
    return 0;
}

}  // namespace

bool StoppedTracer::available() {
    return fs::exists(strace);
}

StoppedTracer::StoppedTracer(pid_t pid) {
    tracer_.emplace(Child::Options{
        .arguments = {strace.string(), "-q", "-o", "/dev/null", "-p", std::to_string(pid)}});
    holds_ =
        eventually([&] { return tracerOf(pid) == tracer_->pid(); }, std::chrono::seconds(20)) &&
        ::kill(tracer_->pid(), SIGSTOP) == 0 &&
        eventually([&] { return processState(tracer_->pid()) == 'T'; }, std::chrono::seconds(20));
}

void writeScript(const fs::path& file, const std::string& body) {
    {
        std::ofstream out(file, std::ios::trunc);
        out << "#!/bin/sh\n" << body << "\n";
    }
    fs::permissions(file, fs::perms::owner_all);
}

NotingScript::NotingScript(fs::path program, const std::string& body)
    : program_(std::move(program)), pidFile_(program_.string() + ".pid") {
    writeScript(program_, "echo $$ > '" + pidFile_.string() + "'\n" + body);
}

std::optional<pid_t> NotingScript::pid() const {
    const std::string text = readFile(pidFile_);
    if (text.find('\n') == std::string::npos) return std::nullopt;  // not yet written whole
    return std::stoi(text);
}

bool NotingScript::started(std::chrono::milliseconds limit) const {
    return eventually([&] { return pid().has_value(); }, limit);
}

bool NotingScript::reaped() const {
    return eventually([&] {
        auto noted = pid();
        return noted && !fs::exists("/proc/" + std::to_string(*noted));
    });
}

}  // namespace kestrow::test
