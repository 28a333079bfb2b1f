#include "simkit/runtime/AppProcesses.h"

#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrow::simkit {

namespace {

std::string randomHex() {
    unsigned short value = 0;
    if (::getrandom(&value, sizeof(value), 0) != sizeof(value))
        value = static_cast<unsigned short>(::getpid());
    char text[8];
    std::snprintf(text, sizeof(text), "%04x", value);
    return text;
}

int statusOf(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

}  // namespace

AppProcesses::AppProcesses(std::filesystem::path placeholder, std::vector<std::string> environment)
    : placeholder_(std::move(placeholder)), environment_(std::move(environment)) {}

AppProcesses::~AppProcesses() {
    terminateAll();
}

AppProcesses::App* AppProcesses::find(const std::string& bundleId) {
    for (auto& app : apps_) {
        if (app.bundleId == bundleId) return &app;
    }
    return nullptr;
}

pid_t AppProcesses::launch(const AppBundle& bundle, const std::vector<std::string>& arguments,
                           bool terminateRunning, std::string& error) {
    App* app = find(bundle.bundleId);
    if (app && app->pid) {
        if (!terminateRunning) return *app->pid;
        end(*app);
    }
    // Shown by ps under the app's own executable name.
    std::vector<std::string> argv = {bundle.executable, bundle.bundleId};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (auto& argument : argv) args.push_back(argument.data());
    args.push_back(nullptr);
    std::vector<char*> env;
    for (auto& entry : environment_) env.push_back(entry.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    int result =
        ::posix_spawn(&pid, placeholder_.c_str(), &actions, &attributes, args.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        error = "Could not start the app's process: " + std::string(std::strerror(result));
        return 0;
    }
    if (!app) {
        apps_.push_back({bundle.bundleId, {}, std::nullopt, 0});
        app = &apps_.back();
    }
    app->label = "UIKitApplication:" + bundle.bundleId + "[" + randomHex() + "][rb-legacy]";
    app->pid = pid;
    return pid;
}

void AppProcesses::end(App& app) {
    if (!app.pid) return;
    ::kill(*app.pid, SIGKILL);
    int raw = 0;
    while (::waitpid(*app.pid, &raw, 0) < 0 && errno == EINTR) {
    }
    app.lastStatus = statusOf(raw);
    app.pid.reset();
}

bool AppProcesses::terminate(const std::string& bundleId) {
    App* app = find(bundleId);
    if (!app || !app->pid) return false;
    end(*app);
    return true;
}

void AppProcesses::terminateAll() {
    for (auto& app : apps_) end(app);
}

std::vector<std::string> AppProcesses::reap() {
    std::vector<std::string> ended;
    for (auto& app : apps_) {
        if (!app.pid) continue;
        int raw = 0;
        if (::waitpid(*app.pid, &raw, WNOHANG) == *app.pid) {
            app.lastStatus = statusOf(raw);
            app.pid.reset();
            ended.push_back(app.bundleId);
        }
    }
    return ended;
}

}  // namespace kestrow::simkit
