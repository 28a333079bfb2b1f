#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "simkit/devices/AppBundle.h"

namespace kestrow::simkit {

// The processes of apps launched in the device: one small placeholder process per
// running app, a real process a debugger can attach to. The runtime reaps them and
// ends them all when the home screen restarts or the device shuts down.
class AppProcesses {
  public:
    struct App {
        std::string bundleId;
        std::string label;         // UIKitApplication:<id>[<hex>][rb-legacy]
        std::optional<pid_t> pid;  // absent once it has ended
        int lastStatus = 0;
    };

    // placeholder: the program each app runs as; environment: what it gets.
    AppProcesses(std::filesystem::path placeholder, std::vector<std::string> environment);
    ~AppProcesses();
    AppProcesses(const AppProcesses&) = delete;
    AppProcesses& operator=(const AppProcesses&) = delete;

    // Starts the app, or, when it runs already, ends it first if terminateRunning
    // is set and otherwise leaves it. Returns its pid, or an error text.
    pid_t launch(const AppBundle& app, const std::vector<std::string>& arguments,
                 bool terminateRunning, std::string& error);
    // Ends a running app; false when it does not run.
    bool terminate(const std::string& bundleId);
    void terminateAll();
    // Reaps ended processes; returns the identifiers of the apps that ended.
    std::vector<std::string> reap();

    const std::vector<App>& apps() const { return apps_; }

  private:
    App* find(const std::string& bundleId);
    void end(App& app);

    std::filesystem::path placeholder_;
    std::vector<std::string> environment_;
    std::vector<App> apps_;
};

}  // namespace kestrow::simkit
