#include "headset/Tool.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cmath>
#include <cstdlib>
#include <memory>

#include "base/Error.h"
#include "client/Arguments.h"
#include "client/Discovery.h"
#include "headset/Browse.h"
#include "headset/CommandLine.h"
#include "headset/Console.h"
#include "headset/DeployRequest.h"
#include "headset/DeviceList.h"
#include "headset/ExitStatus.h"
#include "headset/InputCommand.h"
#include "headset/OneShot.h"
#include "headset/Outcome.h"
#include "headset/SimulatorRequest.h"
#include "headset/Watcher.h"
#include "platform/SecretInput.h"
#include "shared/Features.h"
#include "shared/Pairing.h"

namespace kestrow::headset {

namespace {

constexpr std::string_view usageText =
    "usage: kestrow-headset [options] COMMAND [arguments]\n"
    "\n"
    "Does what a headset does, from a terminal.\n"
    "\n"
    "  browse                     list the hubs and streaming hosts that discovery finds\n"
    "  watch UDID                 stream that simulator: print its hello, decode the video,\n"
    "                             print statistics, send the commands typed on standard input\n"
    "      --png FILE             keep FILE showing the latest picture (PNG)\n"
    "      --record FILE          record the video into FILE as it arrives (.mkv, or .mp4)\n"
    "      --every N              write only every Nth picture\n"
    "      --frames N             stop after N pictures\n"
    "      --for SECONDS          stop after watching this long\n"
    "      --stats SECONDS        a statistics line this often (2; 0 for none)\n"
    "  devices                    pair with the hub and list its simulators and offered build\n"
    "      --json                 each state as the hub sent it instead (JSON, one a line)\n"
    "      --follow               print every new state until quit is typed or Ctrl-C\n"
    "  open NAME|UDID             have the hub boot the simulator if needed and stream it; waits\n"
    "                             until its streaming host appears or the hub shows a problem\n"
    "      --watch                then watch it; the options of watch may follow\n"
    "  shutdown NAME|UDID         have the hub end the simulator's stream and shut it down;\n"
    "                             waits until it shows shut down or a problem\n"
    "  deploy                     have the hub install and launch the build it offers on other\n"
    "                             simulators (and launch it again where it was built); waits\n"
    "                             until each is served and prints its outcome\n"
    "      --to NAME|UDID         a simulator to deploy to, as often as needed (after deploy;\n"
    "                             the hub's --to HOST:PORT goes before it); without one, every\n"
    "                             booted iPhone and iPad simulator but the build's own\n"
    "      --limit SECONDS        how long open and shutdown wait for the outcome (120), and\n"
    "                             deploy (240)\n"
    "      --hub NAME             the hub to use when discovery finds several (any hub command)\n"
    "  A NAME must be the name of exactly one simulator in the hub's list. The hub commands\n"
    "  wait up to 30 seconds for the hub's first list.\n"
    "\n"
    "Input, sent once to the streaming host of --udid UDID (or typed while watching):\n"
    "%INPUT%"
    "\n"
    "Options:\n"
    "  --code CODE                the pairing code Kestrow shows on the Mac (or KESTROW_CODE);\n"
    "                             - reads it from standard input, unechoed on a terminal. A\n"
    "                             CODE given here shows in the process list for a moment:\n"
    "                             - or KESTROW_CODE keeps it out of there\n"
    "  --to HOST:PORT             connect there instead of looking the service (or hub) up\n"
    "  --udid UDID                the simulator input commands go to\n"
    "  --wait SECONDS             how long the service may take to appear (5)\n"
    "  -v, --verbose              the connection's commentary on standard error\n"
    "\n"
    "Exit status: 0 done, 1 connection failed or ended, or the hub reported a problem, 2 usage,\n"
    "3 pairing code refused, 4 not found (a service, or a build or simulator to deploy), 5 one\n"
    "side must be updated, 6 local failure (picture file, decoder).\n";

std::string usage() {
    std::string text(usageText);
    const std::string marker = "%INPUT%";
    text.replace(text.find(marker), marker.size(), InputCommand::usage());
    return text;
}

std::chrono::milliseconds waitFor(double seconds) {
    return std::chrono::milliseconds(std::lround(seconds * 1000));
}

// The streaming host a command goes to: the UDID given, or --to.
client::Target hostTarget(const CommandLine& line, std::optional<std::string> udid) {
    if (!udid && !line.to)
        throw client::UsageError(line.command() +
                                 " needs a simulator: give its UDID, or --to HOST:PORT");
    client::Target target;
    target.name = udid.value_or("");
    target.to = line.to;
    if (line.wait) target.lookFor = waitFor(*line.wait);
    return target;
}

// The features this tool names in its version handshake.
std::vector<std::string> spokenFeatures() {
    return {std::string(feature::viewers), std::string(feature::keys),
            std::string(feature::touches), std::string(feature::clipboard),
            std::string(feature::media)};
}

// Runs one session-holding program on a queue of its own until it finishes.
template <class Program, class... Arguments>
int runOnQueue(const CommandLine& line, client::Target target, Arguments&&... arguments) {
    client::SessionSetup setup{.discovery = nullptr,
                               .target = std::move(target),
                               .tls = Pairing::tls(line.key(std::getenv("KESTROW_CODE"))),
                               .wire = {.features = spokenFeatures()},
                               .verbose = line.verbose,
                               .remark = [](const std::string& text) { warn(text); }};
    Outcome outcome;
    // Shared with the lookups of its discovery, which may answer after the program ends.
    auto queue = std::make_shared<SerialQueue>("headset");
    // Made and started on its queue; what fails there is rethrown here.
    std::shared_ptr<Program> program = queue->sync([&] {
        setup.discovery = client::Discovery::standard(queue);
        auto made = std::make_shared<Program>(*queue, std::move(setup),
                                              std::forward<Arguments>(arguments)...,
                                              [&outcome](int status) { outcome.finish(status); });
        made->start();
        return made;
    });
    const int status = outcome.wait([&] { queue->post([program] { program->stop(); }); });
    queue->sync([&] { program.reset(); });
    return status;
}

int watch(CommandLine& line) {
    WatchOptions options = WatchOptions::take(line.words);
    client::refuseOptions(line.words, "watch");
    if (line.words.size() > 2)
        throw client::UsageError("usage: kestrow-headset watch UDID [options]");
    std::optional<std::string> udid = line.udid;
    if (line.words.size() == 2) {
        if (udid && *udid != line.words[1])
            throw client::UsageError("watch got two simulators: " + line.words[1] + " and " +
                                     *udid);
        udid = line.words[1];
        if (udid->empty()) throw client::UsageError("watch needs a simulator's UDID");
    }
    return runOnQueue<Watcher>(line, hostTarget(line, udid), std::move(options),
                               Watcher::Settings{});
}

int input(CommandLine& line) {
    InputCommand command = InputCommand::parse(line.words);
    return runOnQueue<OneShot>(line, hostTarget(line, line.udid), std::move(command),
                               OneShot::Settings{});
}

// The hub a hub command goes to: the one discovery finds (--hub NAME among
// several), or --to.
client::Target hubTarget(CommandLine& line) {
    if (line.udid) {
        throw client::UsageError("--udid is not an option of " + line.command() +
                                 ": open and shutdown take the simulator as NAME or UDID");
    }
    client::Target target;
    target.type = client::Discovery::hubType;
    target.name = client::takeOption(line.words, "hub").value_or("");
    if (line.to && !target.name.empty())
        throw client::UsageError("--hub and --to both say which hub: give one of them");
    target.to = line.to;
    if (line.wait) target.lookFor = waitFor(*line.wait);
    return target;
}

int devices(CommandLine& line) {
    client::Target target = hubTarget(line);
    DeviceList::Options options = DeviceList::Options::take(line.words);
    client::refuseOptions(line.words, "devices");
    if (line.words.size() > 1)
        throw client::UsageError("usage: kestrow-headset devices [--hub NAME] [--json] [--follow]");
    return runOnQueue<DeviceList>(line, std::move(target), options, client::HubClient::Settings{});
}

// The --limit of a hub command, when given.
std::optional<std::chrono::milliseconds> limitOption(CommandLine& line) {
    auto limit = client::takeOption(line.words, "limit");
    if (!limit) return std::nullopt;
    return waitFor(client::secondsArgument(*limit, "--limit", false));
}

int deploy(CommandLine& line) {
    client::Target target = hubTarget(line);
    DeployRequest::Settings settings;
    if (auto limit = limitOption(line)) settings.limit = *limit;
    client::refuseOptions(line.words, "deploy");
    if (line.words.size() > 1)
        throw client::UsageError(
            "usage: kestrow-headset deploy [--to NAME|UDID ...] [--limit SECONDS]");
    return runOnQueue<DeployRequest>(line, std::move(target), line.targets, settings);
}

int simulatorRequest(CommandLine& line, SimulatorRequest::Action action) {
    const std::string command = line.command();
    client::Target target = hubTarget(line);
    SimulatorRequest::Settings settings;
    if (auto limit = limitOption(line)) settings.limit = *limit;
    std::optional<WatchOptions> watch;
    if (action == SimulatorRequest::Action::open && client::takeFlag(line.words, {"--watch"})) {
        watch = WatchOptions::take(line.words);
    }
    client::refuseOptions(line.words, command);
    if (line.words.size() != 2 || line.words[1].empty()) {
        throw client::UsageError(
            "usage: kestrow-headset " + command + " NAME|UDID" +
            (action == SimulatorRequest::Action::open ? " [--watch [watch options]]" : ""));
    }
    return runOnQueue<SimulatorRequest>(line, std::move(target), action, line.words[1],
                                        std::move(watch), settings);
}

}  // namespace

int runTool(std::vector<std::string> arguments) {
    // Problems with the video are reported here once each; the decoder's own
    // messages would repeat them for every frame.
    av_log_set_level(AV_LOG_QUIET);
    try {
        CommandLine line = CommandLine::parse(std::move(arguments));
        if (line.code == "-") {
            line.code = readSecretLine("Pairing code: ");
            if (!line.code) throw client::UsageError("--code -: no pairing code on standard input");
        }
        const std::string command = line.command();
        if (line.help || command == "help") {
            say(usage());
            return exitStatus::done;
        }
        if (command.empty()) throw client::UsageError("no command; try kestrow-headset --help");
        if (command == "browse") return browse(line);
        if (command == "devices") return devices(line);
        if (command == "deploy") return deploy(line);
        if (command == "open") return simulatorRequest(line, SimulatorRequest::Action::open);
        if (command == "shutdown")
            return simulatorRequest(line, SimulatorRequest::Action::shutdown);
        if (command == "watch") return watch(line);
        if (InputCommand::isInputCommand(command)) return input(line);
        throw client::UsageError("\"" + command + "\" is no command; try kestrow-headset --help");
    } catch (const client::UsageError& error) {
        warn(std::string("kestrow-headset: ") + error.what());
        return exitStatus::usage;
    } catch (const Error& error) {
        warn(std::string("kestrow-headset: ") + error.what());
        return exitStatus::localFailure;
    }
}

}  // namespace kestrow::headset
