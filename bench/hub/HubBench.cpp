// The hub as headsets use it: the real `kestrow` hub process, in a temporary home
// of its own with the stand-in simulator kit, driven by headsets on loopback.
//   1. From sending `open` to the first picture decoded at a headset connected to
//      the simulator's streaming host: for a shut-down simulator (boot included)
//      and for one already booted; median and worst of several repetitions.
//   2. Two and three simulators streamed at once through one hub, each running the
//      kit's scrolling app and watched by its own headset that decodes every
//      frame: pictures per second at each headset, and the CPU of the hub, of each
//      streaming process and of each device runtime over the window.
//   3. 1,000 connections refused for a wrong key and 1,000 pair/leave cycles, with
//      the hub's open descriptors and resident memory before and after.
// Windows last KESTROW_BENCH_SECONDS (20 by default). Every process the run starts
// is stopped, its simulators shut down and its home removed.
//
// Measured on the 2-core build machine, release build, 20-second windows, libx264,
// while other builds kept the machine's load average at 13 to 15 (so the frame
// rates are far below what the streams reach alone; host_bench measured the iPhone
// alone at 60 fps on a quiet machine):
//
//   from open to the first picture (iPhone, 5 times)   median    worst
//     shut down (boot included)                         1748 ms   1839 ms
//     already booted                                    1773 ms   2060 ms
//
// The open figures again on a 15-core machine shared with other builds, once the hub
// hands the stream its key and model (three runs; the kit boots in about 20 ms):
//
//   from open (iPhone, 5 times)       first picture median   worst   announced   hello
//     shut down (boot included)        103 / 103 / 157 ms     170      64-73 ms   66-75 ms
//     already booted                   143 / 151 / 140 ms     170      46-57 ms   48-58 ms
//
// Before, with the key derived and the simulators listed in the stream, the first
// picture came at 183-219 ms (shut down) and 207-213 ms (booted). What is left
// after the hello is the encoder's warm-up: the first key frame waits until its
// three warm-up frames are through (80-100 ms after a booted open; 4-6 ms when the
// headset connects 300 ms after the announcement).
//
// With the warm-up stopping once a headset's frame waits (two runs, same machine at a
// load of about 2, the runs before it on the same build: 102-120 / 129-140 ms):
//
//   from open (iPhone, 5 times)       first picture median   worst   announced   hello
//     shut down (boot included)        96 / 91 ms             188      67-78 ms    69-80 ms
//     already booted                   141 / 120 ms           163      57 ms       59-60 ms
//
// What the booted open spends (the stream's own timestamps): 21-32 ms from the hub's
// spawn to the stream's main (loading 124 libraries: libavcodec's about 13 ms, Qt's
// about 7), 10 ms attaching, repairing and listing screens, then the encoder's first
// frame: 10 ms when the machine has just been busy, 40-45 ms after the 3 s the run
// waits before a booted open (each early frame then costs 30-45 ms, so the warm-up
// cannot hide it).
//
//   at once                 fps at its headset   CPU % stream / runtime    hub CPU %
//     2: iPhone             13.7                  21.8 / 10.4               0.0
//        iPad                8.6                  21.0 / 19.9
//     3: iPhone             15.3                  25.3 / 11.5               0.0
//        iPad               10.8                  27.5 / 19.5
//        Watch              51.4                   8.2 /  2.0
//
//   against the hub                    seconds   descriptors      resident MB
//     1,000 refused (wrong key)           1.3     20 -> 20         25.0 -> 25.1
//     1,000 pair/leave cycles            37.9     20 -> 20         25.1 -> 25.2
//
// The hub stays off the streaming path (no measurable CPU while three streams run),
// and its descriptors and memory come back after the connections.

#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "HubLink.h"
#include "HubProcess.h"
#include "ProcessFigures.h"
#include "Programs.h"
#include "ScratchHome.h"
#include "Services.h"
#include "StreamViewer.h"
#include "shared/Pairing.h"
#include "simkit/devices/AppBundle.h"
#include "simkit/devices/DeviceSet.h"

namespace {

using namespace kestrow;
using namespace kestrow::bench;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int repetitions = 5;
constexpr int connections = 1000;
const std::vector<std::string> streamedDevices = {"iPhone 16 Pro", "iPad Pro 13-inch (M4)",
                                                  "Apple Watch Series 10 (46mm)"};

double millisecondsOf(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The run: one hub, a headset paired with it that drives it (`control_`), and the
// kit's simulators by name.
class Bench {
  public:
    explicit Bench(const std::filesystem::path& root)
        : hub_(root / "hub.log"), key_(Pairing::key(hub_.code())), tls_(Pairing::tls(key_)) {
        control_ = std::make_unique<HubLink>(queue_, hub_.port(), tls_);
        if (!control_->paired()) throw std::runtime_error("the hub did not pair the headset");
        auto listed =
            control_->stateWhere([](const HubState& state) { return state.devices.size() >= 4; });
        if (!listed) throw std::runtime_error("the hub never listed the kit's simulators");
        for (const auto& device : listed->devices) udids_[device.name] = device.id;
    }

    void openTimes();
    void streamsAtOnce(std::size_t count);
    void connectionChurn();

  private:
    const std::string& udid(const std::string& name) const { return udids_.at(name); }
    void waitForState(const std::string& name, const std::string& wanted);
    struct Opening {
        double announced = 0, hello = 0, picture = 0;  // ms after open was sent
    };
    Opening openToPicture(const std::string& name);
    void shutDown(const std::string& name);

    HubProcess hub_;
    PreSharedKey key_;
    std::shared_ptr<const TlsSettings> tls_;
    SerialQueue queue_{"headsets"};
    std::unique_ptr<HubLink> control_;
    std::map<std::string, std::string> udids_;
};

// Until the hub shows the simulator in that state and free; its problem, if it
// shows one, ends the run.
void Bench::waitForState(const std::string& name, const std::string& wanted) {
    const std::string& id = udid(name);
    auto state = control_->stateWhere([&](const HubState& state) {
        for (const auto& device : state.devices) {
            if (device.id == id)
                return device.problem || (device.state == wanted && !device.isBusy);
        }
        return false;
    });
    if (!state) throw std::runtime_error(name + " never became " + wanted + " at the hub");
    for (const auto& device : state->devices) {
        if (device.id == id && device.problem)
            throw std::runtime_error(name + ": " + *device.problem);
    }
}

// From sending `open` to the simulator's service announced, to its host's hello
// and to the first picture decoded from its stream.
Bench::Opening Bench::openToPicture(const std::string& name) {
    const std::string& id = udid(name);
    const auto sent = Clock::now();
    control_->send(Kind::open, id);
    const auto deadline = sent + 60s;
    while (Clock::now() < deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const Service host = waitForService("_kestrow._tcp", id, left);
        const auto announced = Clock::now();
        StreamViewer viewer(host.port, key_);
        if (auto picture = viewer.firstPicture(left)) {
            const auto hello = viewer.hello(0ms).value_or(*picture);
            return {millisecondsOf(announced - sent), millisecondsOf(hello - sent),
                    millisecondsOf(*picture - sent)};
        }
        // The host ended the connection before its first picture: a headset tries again.
    }
    throw std::runtime_error("no picture of " + name + " within 60 seconds of open");
}

// Through the hub, until the simulator is shut down and its stream has ended.
void Bench::shutDown(const std::string& name) {
    control_->send(Kind::shutdown, udid(name));
    waitForState(name, "Shutdown");
    if (!waitUntil([&] { return !findService("_kestrow._tcp", udid(name)); }, 20s))
        throw std::runtime_error("the stream of " + name + " outlived its simulator");
}

void Bench::openTimes() {
    const std::string& name = streamedDevices.front();
    std::vector<Opening> cold, warm;
    for (int round = 0; round < repetitions; ++round) {
        waitForState(name, "Shutdown");
        cold.push_back(openToPicture(name));
        shutDown(name);
        runKitTool({"simctl", "boot", udid(name)});
        waitForState(name, "Booted");
        warm.push_back(openToPicture(name));
        shutDown(name);
    }
    std::printf("\nFrom open to the first decoded picture (%s, %d times)\n", name.c_str(),
                repetitions);
    std::printf("  %-28s %10s %10s   %s\n", "", "median ms", "worst ms",
                "median ms to: announced, hello");
    for (const auto& [label, openings] :
         {std::pair{"shut down (boot included)", &cold}, std::pair{"already booted", &warm}}) {
        auto figures = [&](double Opening::*phase) {
            std::vector<double> values;
            for (const Opening& opening : *openings) values.push_back(opening.*phase);
            return values;
        };
        const auto pictures = figures(&Opening::picture);
        std::printf("  %-28s %10.0f %10.0f   %10.0f %6.0f\n", label, percentile(pictures, 0.5),
                    percentile(pictures, 1), percentile(figures(&Opening::announced), 0.5),
                    percentile(figures(&Opening::hello), 0.5));
    }
}

void Bench::streamsAtOnce(std::size_t count) {
    struct Watched {
        std::string name;
        pid_t stream = -1;
        pid_t runtime = -1;
        std::unique_ptr<StreamViewer> viewer;
    };
    std::vector<Watched> watched;
    for (std::size_t index = 0; index < count; ++index) {
        const std::string& name = streamedDevices.at(index);
        if (!findService("_kestrow._tcp", udid(name))) {
            control_->send(Kind::open, udid(name));
            waitForState(name, "Booted");
        }
        const Service host = waitForService("_kestrow._tcp", udid(name));
        runKitTool({"simctl", "launch", udid(name), simkit::kScrollAppId});
        const auto runtime = simkit::DeviceSet::standard().find(udid(name))->folder.runtimePid();
        watched.push_back({name, host.pid, runtime.value_or(-1),
                           std::make_unique<StreamViewer>(host.port, key_)});
    }
    std::this_thread::sleep_for(3s);  // past the first key frames and the app's start

    struct Process {
        std::string label;
        pid_t pid;
        double before = 0;
    };
    std::vector<Process> processes{{"hub", hub_.pid()}};
    for (const auto& each : watched) {
        processes.push_back({"stream  " + each.name, each.stream});
        processes.push_back({"runtime " + each.name, each.runtime});
    }
    for (auto& process : processes) process.before = cpuSeconds(process.pid);
    for (auto& each : watched) each.viewer->restart();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(benchSeconds(20)));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf("\n%zu simulators streamed at once through one hub (%.0f s)\n", count, seconds);
    std::printf("  %-40s %8s %12s\n", "headset watching", "fps", "g2g median");
    for (auto& each : watched) {
        const auto tally = each.viewer->tally();
        std::printf("  %-40s %8.1f %9.1f ms\n", each.name.c_str(),
                    static_cast<double>(tally.pictures) / seconds,
                    percentile(tally.latencies, 0.5));
    }
    std::printf("  %-40s %8s\n", "process", "CPU %");
    for (const auto& process : processes) {
        std::printf("  %-40s %8.1f\n", process.label.c_str(),
                    (cpuSeconds(process.pid) - process.before) / seconds * 100);
    }
}

void Bench::connectionChurn() {
    for (const auto& name : streamedDevices) {
        if (findService("_kestrow._tcp", udid(name))) shutDown(name);
    }
    control_.reset();  // no headset paired: the hub stops re-listing
    const auto wrongTls = Pairing::tls(Pairing::key("WRNG-CODE"));
    std::printf("\nConnections against the hub (descriptors, resident MB)\n");
    std::printf("  %-34s %9s %14s %14s\n", "", "seconds", "before", "after");
    auto cycles = [&](const char* label, const std::shared_ptr<const TlsSettings>& tls,
                      bool pairs) {
        const Figures before = settledFigures(hub_.pid());
        const auto start = Clock::now();
        int unexpected = 0;
        for (int round = 0; round < connections; ++round) {
            HubLink link(queue_, hub_.port(), tls);
            if (pairs ? !link.paired() : !link.ended() || link.paired(0ms)) ++unexpected;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const Figures after = settledFigures(hub_.pid());
        std::printf("  %-34s %9.1f %6d, %5.1f %6d, %5.1f\n", label, seconds, before.descriptors,
                    before.megabytes, after.descriptors, after.megabytes);
        if (unexpected) std::printf("  !! %d of them did not go as expected\n", unexpected);
        if (after.descriptors != before.descriptors)
            std::printf("  !! the hub's open descriptors did not come back: %d before, %d after\n",
                        before.descriptors, after.descriptors);
        // A few pages come and go with the allocator; a leak of a kilobyte a connection would not.
        if (after.megabytes - before.megabytes > 0.5)
            std::printf(
                "  !! the hub's resident memory did not come back: %.1f MB before, %.1f MB after\n",
                before.megabytes, after.megabytes);
    };
    cycles("1,000 refused (wrong key)", wrongTls, false);
    cycles("1,000 pair/leave cycles", tls_, true);
}

}  // namespace

int main() {
    try {
        ScratchHome home("kestrow-hub-bench");
        Bench bench(home.root());
        bench.openTimes();
        bench.streamsAtOnce(2);
        bench.streamsAtOnce(3);
        bench.connectionChurn();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hub_bench: %s\n", error.what());
        return 1;
    }
}
