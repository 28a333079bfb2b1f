#include "ui/HubModel.h"

#include "log/Log.h"
#include "platform/OperatingSystem.h"
#include "shared/AppVersion.h"
#include "shared/Pairing.h"
#include "ui/Report.h"
#include "xcode/DeveloperFolder.h"

namespace kestrow {

namespace {

// Absent, or anything but false, is on.
constexpr std::string_view browserAccessKey = "browserAccess";

}  // namespace

std::shared_ptr<HubModel> HubModel::create(Services services) {
    return std::shared_ptr<HubModel>(new HubModel(std::move(services)));
}

HubModel::HubModel(Services services)
    : services_(std::move(services)),
      hasPaired_(services_.defaults.boolValue("hasPaired")),
      browserAccess_(services_.defaults.value(std::string(browserAccessKey)) != false),
      worker_(std::make_unique<ConcurrentQueue>("model", 1)) {}

HubModel::~HubModel() {
    worker_.reset();
    if (hub_) hub_->stop(Hub::stopped);
}

void HubModel::start() {
    assertMain();
    setSetupProblem(std::nullopt);
    const std::uint64_t attempt = ++attempt_;
    worker_->post([weak = weak_from_this(), attempt, services = services_] {
        // No strong reference here: the model owns this pool, and its last reference
        // dropped on one of the pool's threads would end the pool from inside itself.
        // While this runs, the model is alive or waiting in its destructor for it.
        auto report = [&](auto step) {
            if (!weak.expired()) services.postToMain(std::move(step));
        };
        if (auto problem = services.checkSetup()) {
            report([weak, attempt, problem = *problem] {
                if (auto self = weak.lock()) self->failed(attempt, problem);
            });
            return;
        }
        std::string code;
        try {
            code = services.pairingCode();
        } catch (const std::exception& error) {
            report([weak, attempt, problem = std::string("Could not start: ") + error.what()] {
                if (auto self = weak.lock()) self->failed(attempt, problem);
            });
            return;
        }
        PreSharedKey key = Pairing::key(code);
        report([weak, attempt, code, key] {
            if (auto self = weak.lock()) self->started(attempt, code, key);
        });
    });
}

void HubModel::failed(std::uint64_t attempt, std::string problem) {
    assertMain();
    if (attempt != attempt_) return;
    setSetupProblem(std::move(problem));
}

void HubModel::started(std::uint64_t attempt, std::string code, const PreSharedKey& key) {
    assertMain();
    if (attempt != attempt_) return;
    std::shared_ptr<Hub> hub;
    try {
        hub = services_.makeHub(key);
    } catch (const std::exception& error) {
        setSetupProblem(std::string("Could not start: ") + error.what());
        return;
    }
    hub->onStatus = [weak = weak_from_this(), from = std::weak_ptr<Hub>(hub),
                     post = services_.postToMain](HubStatus status) {
        post([weak, from, status = std::move(status)] {
            if (auto self = weak.lock()) self->update(status, from);
        });
    };
    if (hub_) hub_->stop();  // a retry while a hub runs replaces it
    hub_ = hub;
    hub->setBrowserAccess(browserAccess_);
    if (code != code_) {
        code_ = std::move(code);
        changed();
    }
    hub->start();
}

void HubModel::update(const HubStatus& status, const std::weak_ptr<Hub>& from) {
    assertMain();
    auto hub = from.lock();
    if (!hub || hub != hub_) return;  // from a hub that was replaced
    status_ = status;
    if (status_.headsets > 0) {
        if (!hasPaired_) {
            hasPaired_ = true;
            services_.defaults.set("hasPaired", true);
        }
        if (!activity_ && services_.beginActivity) activity_ = services_.beginActivity();
    } else {
        activity_.reset();
    }
    changed();
}

void HubModel::newCode() {
    assertMain();
    const std::uint64_t attempt = ++attempt_;
    worker_->post([weak = weak_from_this(), attempt, services = services_] {
        std::function<void()> step;
        try {
            services.newPairingCode();
            step = [weak, attempt] {
                if (auto self = weak.lock()) self->codeChanged(attempt);
            };
        } catch (const std::exception& error) {
            std::string problem = std::string("Could not change the code: ") + error.what();
            log(problem);
            step = [weak, attempt, problem = std::move(problem)] {
                if (auto self = weak.lock()) self->failed(attempt, problem);
            };
        }
        // Held weakly, as in start(): the model may be waiting in its destructor.
        if (!weak.expired()) services.postToMain(std::move(step));
    });
}

void HubModel::codeChanged(std::uint64_t attempt) {
    assertMain();
    if (attempt != attempt_) return;
    if (hub_) hub_->stop();
    hub_.reset();
    status_ = HubStatus{};
    changed();
    start();
}

void HubModel::setBrowserAccess(bool on) {
    assertMain();
    if (on == browserAccess_) return;
    browserAccess_ = on;
    if (!services_.defaults.set(std::string(browserAccessKey), on))
        log("Could not save the browser access setting");
    if (hub_) hub_->setBrowserAccess(on);
    changed();
}

std::vector<std::string> HubModel::browserLines(bool on, const BrowserStatus& browser) {
    if (!on) return {"Browser access: off"};
    std::vector<std::string> lines;
    if (browser.address) lines.push_back("Browser: " + *browser.address);
    if (browser.fingerprint) lines.push_back("Certificate: " + *browser.fingerprint);
    return lines;
}

std::shared_ptr<Hub> HubModel::stop() {
    assertMain();
    ++attempt_;
    if (hub_) hub_->stop(Hub::stopped);
    activity_.reset();
    return std::move(hub_);
}

std::optional<std::string> HubModel::problemOf(const std::optional<std::string>& setupProblem,
                                               const HubStatus& status) {
    if (setupProblem) return setupProblem;
    if (status.failure) return status.failure;
    return status.mismatch;
}

std::string HubModel::summaryOf(const std::optional<std::string>& setupProblem,
                                const HubStatus& status) {
    if (!setupProblem && !status.failure && status.outdated) return "Update needed";
    if (problemOf(setupProblem, status)) return "Needs attention";
    if (status.headsets >= 1) return "Vision Pro connected";
    if (status.isReady) return "Ready. Open Kestrow on Vision Pro.";
    return "Starting\u2026";
}

std::string HubModel::report() const {
    assertMain();
    const auto developer = developerFolder();
    std::vector<std::string> problems = status_.problems;
    if (status_.browser.problem) problems.push_back(*status_.browser.problem);
    return composeReport(
        {.appVersion = appVersion(),
         .operatingSystem = operatingSystemName(),
         .developerDir = developer ? std::optional<std::string>(developer->string()) : std::nullopt,
         .summary = summary(),
         .problem = problem(),
         .simulatorProblems = problems,
         .browser = browserLines()},
        services_.logFile);
}

void HubModel::setSetupProblem(std::optional<std::string> problem) {
    if (problem == setupProblem_) return;
    setupProblem_ = std::move(problem);
    changed();
}

void HubModel::changed() {
    if (onChange) onChange();
}

}  // namespace kestrow
