#include "SimkitFixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/TestSupport.h"

extern char** environ;

namespace kestrow::test {

ToolResult run(const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, std::chrono::seconds limit) {
    static int counter = 0;
    auto base = testRoot() / ("run-" + std::to_string(++counter));
    std::string out = base.string() + ".out";
    std::string err = base.string() + ".err";
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("could not start " + arguments.at(0));
    ToolResult result;
    auto deadline = std::chrono::steady_clock::now() + limit;
    int raw = 0;
    while (::waitpid(pid, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
            raw = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (raw != -1) result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
}

bool ended(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    return !in || in.peek() == std::ifstream::traits_type::eof();
}

std::string xcrunPath() {
    return (buildDir() / "libexec" / "kestrow" / "xcrun").string();
}

ToolResult xcrun(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment) {
    std::vector<std::string> all = {xcrunPath()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return run(all, environment);
}

simkit::DeviceSet::Entry device(const std::string& name) {
    auto found = simkit::DeviceSet::standard().find(name);
    if (!found) throw std::runtime_error("no device " + name);
    return std::move(*found);
}

BootedDevice::BootedDevice(const std::string& name)
    : udid_(device(name).folder.udid()), folder_(device(name).folder) {
    auto booted = xcrun({"simctl", "boot", udid_});
    if (booted.status != 0) throw std::runtime_error("could not boot " + name + ": " + booted.err);
}

BootedDevice::~BootedDevice() {
    auto pid = folder_.runtimePid();
    auto stopped = xcrun({"simctl", "shutdown", udid_});
    if (folder_.runtimeRunning() && pid) {
        ADD_FAILURE() << "the runtime of " << udid_ << " did not shut down: " << stopped.err;
        ::kill(*pid, SIGKILL);
    }
}

}  // namespace kestrow::test
