#pragma once

#include <cassert>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hub/Hub.h"
#include "hub/HubStatus.h"
#include "platform/ConcurrentQueue.h"
#include "platform/Defaults.h"

namespace kestrow {

// The one model of the hub role: owns the running Hub, holds what the faces show
// (the pairing code, the hub's last status, a setup problem, whether a headset
// ever paired, whether browser access is on) and sums it up in `summary` and `problem`. While a
// headset is connected it holds an activity that keeps the computer from idle sleep.
//
// Every operation runs on the main thread, the thread of `post`; onChange is
// called there whenever an observable property (code, status, setupProblem,
// hasPaired, browserAccess) changes. Blocking start-up work (the setup check, the pairing code,
// the key) runs on a worker of the model's own.
class HubModel : public std::enable_shared_from_this<HubModel> {
  public:
    using Post = std::function<void(std::function<void()>)>;
    // While the returned token lives the computer does not idle-sleep.
    using Activity = std::shared_ptr<void>;

    // What the model uses from the rest of the system; tests replace parts.
    struct Services {
        Post postToMain;
        std::function<std::optional<std::string>()> checkSetup;
        std::function<std::string()> pairingCode;                          // throws kestrow::Error
        std::function<std::string()> newPairingCode;                       // throws kestrow::Error
        std::function<std::shared_ptr<Hub>(const PreSharedKey&)> makeHub;  // throws kestrow::Error
        std::function<Activity()> beginActivity;
        std::filesystem::path logFile;
        Defaults defaults = Defaults::standard();
    };

    static constexpr std::string_view activityReason = "Streaming simulators to Vision Pro";

    static std::shared_ptr<HubModel> create(Services services);
    ~HubModel();
    HubModel(const HubModel&) = delete;
    HubModel& operator=(const HubModel&) = delete;

    std::function<void()> onChange;

    // Begins (or retries) bringing up a hub; returns at once.
    void start();
    // Stores a new pairing code in place of the old one, then stops the hub and
    // starts again with it. When the new code cannot be stored, the old one and
    // its hub stay, and the setup problem says why.
    void newCode();
    // Stops the hub for good (the process is quitting) and hands it over, so that
    // the caller can wait until it is gone.
    std::shared_ptr<Hub> stop();

    const std::string& code() const { return code_; }
    const HubStatus& status() const { return status_; }
    const std::optional<std::string>& setupProblem() const { return setupProblem_; }
    bool hasPaired() const { return hasPaired_; }
    bool hasHub() const { return hub_ != nullptr; }

    // Whether the hub runs the browser gateway: on unless turned off, which the
    // settings keep for the next start.
    bool browserAccess() const { return browserAccess_; }
    void setBrowserAccess(bool on);
    // What the faces show of it: "Browser: <address>" and "Certificate: <fingerprint>"
    // while it listens, "Browser access: off" when off, nothing otherwise.
    static std::vector<std::string> browserLines(bool on, const BrowserStatus& browser);
    std::vector<std::string> browserLines() const {
        return browserLines(browserAccess_, status_.browser);
    }

    std::optional<std::string> problem() const { return problemOf(setupProblem_, status_); }
    std::string summary() const { return summaryOf(setupProblem_, status_); }
    // The rules of both: a setup problem, then the hub's failure, then a version
    // mismatch; an outdated peer alone reads "Update needed".
    static std::optional<std::string> problemOf(const std::optional<std::string>& setupProblem,
                                                const HubStatus& status);
    static std::string summaryOf(const std::optional<std::string>& setupProblem,
                                 const HubStatus& status);
    // The diagnostic report: versions, Developer folder, state, problems, log tail.
    std::string report() const;

    // The caller runs on the main thread, the one that made the model, as every
    // operation and its faces' must.
    void assertMain() const { assert(std::this_thread::get_id() == main_); }

  private:
    explicit HubModel(Services services);
    void started(std::uint64_t attempt, std::string code, const PreSharedKey& key);
    void failed(std::uint64_t attempt, std::string problem);
    void codeChanged(std::uint64_t attempt);
    void update(const HubStatus& status, const std::weak_ptr<Hub>& from);
    void setSetupProblem(std::optional<std::string> problem);
    void changed();

    Services services_;
    std::thread::id main_ = std::this_thread::get_id();
    std::string code_;
    HubStatus status_;
    std::optional<std::string> setupProblem_;
    bool hasPaired_ = false;
    bool browserAccess_ = true;
    std::shared_ptr<Hub> hub_;
    Activity activity_;
    std::uint64_t attempt_ = 0;  // a start superseded by a later one leaves no hub
    // Declared last: its tasks hold the model only weakly, and it is joined first.
    std::unique_ptr<ConcurrentQueue> worker_;
};

}  // namespace kestrow
