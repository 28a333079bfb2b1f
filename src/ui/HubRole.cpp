#include "ui/HubRole.h"

#include <memory>
#include <mutex>

#include "base/SerialQueue.h"
#include "log/Log.h"
#include "pairing/PairingCodeStore.h"
#include "pairing/ProcessGlobals.h"
#include "platform/ComputerName.h"
#include "platform/LineReader.h"
#include "platform/Places.h"
#include "platform/ProcessActivity.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "platform/UserTerminal.h"
#include "platform/WriteAll.h"
#include "ui/SetupCheck.h"
#include "ui/TerminalFace.h"

namespace kestrow {

namespace {

// The face a second start asks to show itself, while the role runs.
std::mutex faceMutex;
std::function<void()> showFace;

void setShowFace(std::function<void()> show) {
    std::lock_guard lock(faceMutex);
    showFace = std::move(show);
}

// The settings tell the log when they set a file aside.
Defaults loggedDefaults() {
    return Defaults::standard([](const std::string& line) { log(line); });
}

std::shared_ptr<Hub> makeHub(const PreSharedKey& key) {
    HubSettings settings;
    settings.defaults = loggedDefaults();
    if (std::string name = computerName(); !name.empty()) settings.serviceName = name;
    // The browser gateway is installed beside this program, in a build tree as well.
    settings.gatewayProgram = places::executable().parent_path() / "kestrow-web";
    return Hub::create(key, std::move(settings));
}

// The activity's bus calls may take seconds: they run on a queue of their own,
// begun and ended in order.
HubModel::Activity beginActivity(const std::shared_ptr<SerialQueue>& queue) {
    auto held = std::make_shared<std::unique_ptr<ProcessActivity>>();
    queue->post([held] {
        *held = ProcessActivity::begin(std::string(HubModel::activityReason),
                                       [](const std::string& line) { log(line); });
    });
    // Not null: the model tells a held activity by its pointer.
    return HubModel::Activity(held.get(),
                              [queue, held](void*) { queue->post([held] { held->reset(); }); });
}

}  // namespace

HubModel::Services hubServices(HubModel::Post postToMain) {
    auto activities = std::make_shared<SerialQueue>("activity");
    const ProcessGlobals& globals = processGlobals();
    return HubModel::Services{
        .postToMain = std::move(postToMain),
        .checkSetup = [] { return checkSetup(); },
        .pairingCode = [] { return pairingCode(); },
        .newPairingCode = [] { return newPairingCode(); },
        .makeHub = makeHub,
        .beginActivity = [activities] { return beginActivity(activities); },
        .logFile = globals.logFile,
        .defaults = loggedDefaults(),
    };
}

void letHubGo(std::shared_ptr<Hub> hub) {
    if (!hub) return;
    hub->queue()->sync([] {});
    hub.reset();
}

int runHubRole(int terminal) {
    auto main = std::make_shared<SerialQueue>("main");
    HubModel::Services services =
        hubServices([weak = std::weak_ptr<SerialQueue>(main)](std::function<void()> work) {
            if (auto queue = weak.lock()) queue->post(std::move(work));
        });

    // The output the hub was started with may be a file or a pipe that keeps what
    // it gets: the pairing code goes to the user's terminal only.
    const Descriptor user = userTerminal(terminal);
    const int output = isTerminal(terminal) ? -1 : terminal;
    auto writer = [](int fd) -> std::function<void(std::string_view)> {
        if (fd < 0) return nullptr;
        return [fd](std::string_view text) { writeAll(fd, text); };
    };

    std::shared_ptr<HubModel> model;
    std::unique_ptr<TerminalFace> face;
    std::unique_ptr<LineReader> input;
    main->sync([&] {
        model = HubModel::create(std::move(services));
        face = std::make_unique<TerminalFace>(model,
                                              TerminalFace::Actions{
                                                  .write = writer(output),
                                                  .terminal = writer(user.get()),
                                                  .report = [&model] { return model->report(); },
                                                  .quit = requestTermination,
                                              });
        model->onChange = [&face] { face->show(); };
        face->show();
        for (int fd : {user.get(), output}) {
            if (fd >= 0) writeAll(fd, "Type help for the commands.\n");
        }
        model->start();
        input = std::make_unique<LineReader>(
            *main, [&face](std::string line) { face->command(std::move(line)); });
    });
    setShowFace([main, &face] {
        main->post([&face] {
            if (face) face->show(true);
        });
    });

    waitForTermination();

    SingleInstance::stepAside();  // before anything slow: a start from now on gets a hub of its own
    setShowFace(nullptr);
    std::shared_ptr<Hub> hub = main->sync([&] {
        input.reset();
        model->onChange = nullptr;
        auto stopped = model->stop();
        face.reset();
        model.reset();
        return stopped;
    });
    letHubGo(std::move(hub));
    return 0;
}

void showHubFace() {
    std::lock_guard lock(faceMutex);
    if (showFace) showFace();
}

}  // namespace kestrow
