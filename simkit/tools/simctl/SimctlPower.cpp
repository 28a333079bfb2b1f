#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "simkit/protocol/UniqueFd.h"
#include "simkit/tools/DeviceLookup.h"
#include "simkit/tools/KitLocation.h"
#include "simkit/tools/RuntimeClient.h"
#include "simkit/tools/ToolFailure.h"
#include "simkit/tools/simctl/Simctl.h"

extern char** environ;

namespace kestrow::simkit::simctl {

namespace {

using namespace std::chrono_literals;

constexpr auto kBootLimit = 30s;
constexpr auto kShutdownLimit = 10s;

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Reads what the runtime says on its ready pipe until it closes it.
std::string readyMessage(int fd) {
    std::string message;
    auto deadline = std::chrono::steady_clock::now() + kBootLimit;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) == 0)
            return message;
        char buffer[512];
        ssize_t size = ::read(fd, buffer, sizeof(buffer));
        if (size < 0 && errno == EINTR) continue;
        if (size <= 0) return message;
        message.append(buffer, static_cast<std::size_t>(size));
    }
}

// Starts the device's runtime in a session of its own, its output in the device's
// log, and waits until it serves its socket.
void startRuntime(const DeviceSet::Entry& device) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        simError(1, std::string("Could not start the device: ") + std::strerror(errno));
    UniqueFd readEnd(pipeFds[0]);
    // Above the descriptor it will become, so dup2 really copies it without close-on-exec.
    UniqueFd writeEnd(::fcntl(pipeFds[1], F_DUPFD_CLOEXEC, 10));
    ::close(pipeFds[1]);

    std::string program = runtimeProgram().string();
    std::string udid = device.folder.udid();
    std::string log = device.folder.log().string();
    const char* argv[] = {program.c_str(), udid.c_str(), "--ready-fd", "3", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes,
                              const_cast<char**>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.reset();
    if (error != 0)
        simError(1, "Could not start the device runtime " + program + ": " + std::strerror(error));

    std::string message = readyMessage(readEnd.get());
    if (message == "ready\n") return;
    if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    if (message.starts_with("error: ")) message = message.substr(7);
    if (message.empty()) message = "The device runtime gave no sign of life; see " + log + ".";
    simError(1, "Unable to boot device: " + message);
}

bool isRuntimeOf(pid_t pid, const std::string& udid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return line.find("simkit-runtime") != std::string::npos && line.find(udid) != std::string::npos;
}

bool gone(pid_t pid) {
    // An ended process (or a zombie awaiting its reaper) has no command line.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    return !in || in.peek() == std::ifstream::traits_type::eof();
}

// Asks the runtime to end; a runtime that does not is killed. Returns once its
// process is gone, so nothing of the device outlives the command.
void stopRuntime(const DeviceSet::Entry& device) {
    auto pid = device.folder.runtimePid();
    try {
        RuntimeClient(device.folder, false, 2s).run({"shutdown"});
    } catch (const ToolFailure&) {
        // Not answering: it is killed below.
    }
    auto stopped = [&] { return !device.folder.runtimeRunning(); };
    if (!waitUntil(stopped, kShutdownLimit)) {
        if (pid && isRuntimeOf(*pid, device.folder.udid())) ::kill(*pid, SIGKILL);
        if (!waitUntil(stopped, 3s))
            simError(1, "The device " + device.folder.udid() + " did not shut down.");
    }
    if (pid) waitUntil([&] { return gone(*pid); }, 3s);
}

}  // namespace

int boot(const DeviceSet& set, const Arguments& arguments) {
    if (arguments.size() != 1) usage("usage: simctl boot <device>\n");
    auto device = requireDevice(set, arguments[0]);
    std::string state = device.folder.state();
    if (state != "Shutdown") simError(405, "Unable to boot device in current state: " + state);
    startRuntime(device);
    return 0;
}

int bootstatus(const DeviceSet& set, const Arguments& arguments) {
    bool bootIt = arguments.size() == 2 && arguments[1] == "-b";
    if (arguments.empty() || arguments.size() > 2 || (arguments.size() == 2 && !bootIt)) {
        usage(
            "usage: simctl bootstatus <device> [-b]\n\t-b  boot the device if it is not booted\n");
    }
    auto device = requireDevice(set, arguments[0]);
    std::printf("Monitoring boot status for %s (%s).\n", device.record->name.c_str(),
                device.folder.udid().c_str());
    std::string state = device.folder.state();
    if (state == "Booted") {
        std::printf("Device already booted, nothing to do.\n");
        return 0;
    }
    if (state == "Shutdown" && bootIt) {
        startRuntime(device);
    } else {
        std::printf("Waiting on device to boot (%s)...\n", state.c_str());
        std::fflush(stdout);
        waitUntil([&] { return device.folder.state() == "Booted"; }, std::chrono::hours(24 * 365));
    }
    std::printf("Device booted.\n");
    return 0;
}

int shutdown(const DeviceSet& set, const Arguments& arguments) {
    if (arguments.size() != 1) usage("usage: simctl shutdown <device>|all\n");
    if (arguments[0] == "all") {
        for (const auto& device : set.list()) {
            if (device.folder.runtimeRunning()) stopRuntime(device);
        }
        return 0;
    }
    auto device = requireDevice(set, arguments[0]);
    std::string state = device.folder.state();
    if (state == "Shutdown") simError(405, "Unable to shutdown device in current state: Shutdown");
    stopRuntime(device);
    return 0;
}

}  // namespace kestrow::simkit::simctl
