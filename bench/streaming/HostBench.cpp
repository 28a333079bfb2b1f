// A streaming process end to end, as a wearer sees it: `kestrow <UDID>` streams a
// stand-in device whose scrolling app changes the whole screen every 1/60 s to a
// headset on loopback, which decodes every frame with libavcodec. Per device size:
//   glass-to-glass latency: from the device's frame stamp (its drawing time) to the
//     decoded picture at the headset, median and 99th percentile;
//   fps and Mbit/s that reach the headset;
//   the streaming process's CPU (cores) over the measured window;
//   the streaming process's resident memory: after the first 5 seconds, at its
//     highest, and at the end.
// ThreeStreams runs the phone, the foldable and the tablet at once, each with its
// own process and headset, and gives the first three figures per stream.
// Each run lasts KESTROW_BENCH_SECONDS (60 by default). It works in a temporary
// home of its own (pairing code, simulator kit, service registry), removed after.
//
// Measured on the 2-core build machine, release build, 60-second runs, libx264,
// nothing else running, before the two changes described below:
//
//                    glass-to-glass median / p99   fps    Mbit/s   resident MB (5 s / peak / end)
//   iPhone 1178×2556       12.6 / 21.9 ms           60.0   17.4     140.1 / 140.1 / 140.1
//   iPad   2064×2752       28.2 / 50.2 ms           55.2    4.6     206.5 / 206.5 / 206.5
//
// The tablet streams unscaled (240 pixels per inch is below the density the host
// scales at). Where its time goes, from a system-wide profile of the iPad case
// (perf, 10 s, load 4; CPU milliseconds per frame): libx264 about 22 (19 on its
// two slice threads, 3 on the encoder's own), the stand-in runtime's drawing 4.9,
// the conversion 3.8, the headset's decoding 4.0, TLS and the hop under 0.5. At
// 60 fps that asks 2.1 cores of the 2, libx264 alone 1.3: the encoder at this
// size, with the headset and the device on the same two cores, keeps the tablet
// from 60 fps here, and any other load takes it lower. Taken since: the drawing
// copies rows (2.9 ms a frame; the runtime 0.29 → 0.17 cores, three pairs), and
// the conversion runs in two bands at once (the same 3.4 ms of CPU, wall time
// 5.9–6.5 → 3.6–4.2 ms under load, encoder_bench Conversion/tablet_libyuv), which
// shortens every frame's turn on the encoder queue: 2.0 cores asked at 60 fps.
//
// Before (the previous conversion and drawing) and after, alternately, 15-second
// runs, while other builds kept the machine at a load of 8 to 17, so that the
// streaming process got under half a core (figures far from the quiet ones above):
//
//   iPad            fps          median / p99 ms
//   pair 1    15.9 → 17.1   129.9 / 192.9 → 122.7 / 172.3
//   pair 2    14.6 → 15.7   142.9 / 196.1 → 130.8 / 205.5
//   pair 3    14.6 → 15.7   146.3 / 187.0 → 134.4 / 200.5
//
//   ThreeStreams    fps iPhone / Duo / iPad          median ms iPhone / Duo / iPad
//   pair 1    14.7 / 21.7 / 9.3 → 17.9 / 22.9 / 11.7   146 / 95 / 220 → 111 / 86 / 173
//   pair 2    13.3 / 18.0 / 7.8 → 12.6 / 18.1 / 8.5    157 / 112 / 257 → 171 / 112 / 246
//   pair 3    12.9 / 17.9 / 7.8 → 13.1 / 19.3 / 8.5    157 / 112 / 259 → 163 / 102 / 246
//
// Memory stays flat over the run. Earlier quiet runs of three streams gave 30, 40
// and 18 fps with medians of 68, 47 and 105 ms.
//
// With both changes, on a quiet machine (load 0.5 at the start, nothing else
// running), release build, 60-second runs:
//
//                    glass-to-glass median / p99   fps    Mbit/s   cores   resident MB (5 s / peak
//                    / end)
//   iPhone 1178×2556        9.8 / 16.0 ms           59.8   17.3     0.67    137.4 / 137.4 / 137.4
//   iPad   2064×2752       13.5 / 24.9 ms           60.0    5.0     0.96    193.8 / 215.5 / 215.5
//   three at once: iPhone 46.1 fps, 40.4 ms; Duo 56.5 fps, 23.6 ms; iPad 34.3 fps, 55.8 ms
//   first picture: first connection 9.8 ms, a later one 6.2 ms
//
// The same day, 8-second runs of this build and of one from before the two
// changes, alternately, gave the iPhone 59.5–60.1 fps and medians of 9.6–9.8 ms
// from both, and the iPad 59.6–60.1 fps from both with medians of 15.8–16.2 ms
// here and 13.7–19.1 ms before. The slower figures measured in between (iPhone
// near 50 fps and 35 ms, iPad near 34 fps and 60 ms) came from a busier machine.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BootedDevice.h"
#include "ProcessFigures.h"
#include "Programs.h"
#include "ScratchHome.h"
#include "Services.h"
#include "StreamViewer.h"
#include "pairing/PairingCodeStore.h"
#include "shared/Features.h"
#include "shared/Pairing.h"
#include "simkit/devices/AppBundle.h"

namespace {

using namespace kestrow;
using namespace kestrow::bench;
using Clock = std::chrono::steady_clock;

// A device of the kit with its scrolling app in front, streamed by its own
// `kestrow <UDID>` (as the hub starts it: it ends when its input closes) to a
// headset on loopback.
class WatchedStream {
  public:
    WatchedStream(const ScratchHome& home, const char* deviceName)
        : device_(deviceName, simkit::kScrollAppId),
          stream_(kestrowExecutable(), {device_.udid()}, {{"KESTROW_HUB", "1"}},
                  home.root() / (device_.udid() + ".log")),
          viewer_(waitForService("_kestrow._tcp", device_.udid()).port,
                  Pairing::key(pairingCode())) {}

    pid_t pid() const { return stream_.pid(); }
    StreamViewer& viewer() { return viewer_; }

  private:
    BootedDevice device_;
    Program stream_;
    StreamViewer viewer_;
};

// What reached one headset over `seconds`, as counters named `prefix` + figure;
// false when no picture did.
bool countReceived(benchmark::State& state, const std::string& prefix,
                   const StreamViewer::Tally& tally, double seconds) {
    if (tally.latencies.empty()) return false;
    state.counters[prefix + "latency_median_ms"] = percentile(tally.latencies, 0.5);
    state.counters[prefix + "latency_p99_ms"] = percentile(tally.latencies, 0.99);
    state.counters[prefix + "fps"] = static_cast<double>(tally.frames) / seconds;
    state.counters[prefix + "Mbit_per_s"] = static_cast<double>(tally.bytes) * 8 / seconds / 1e6;
    return true;
}

void GlassToGlass(benchmark::State& state, const char* deviceName) {
    const auto duration = std::chrono::seconds(benchSeconds(60));
    for (auto _ : state) {
        ScratchHome home("kestrow-host-bench");
        WatchedStream watched(home, deviceName);

        std::this_thread::sleep_for(std::chrono::seconds(5));
        watched.viewer().restart();
        const double settledMemory = residentMegabytes(watched.pid());
        const double settledCpu = cpuSeconds(watched.pid());
        double peakMemory = settledMemory;
        const auto start = Clock::now();
        while (Clock::now() - start < duration) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            peakMemory = std::max(peakMemory, residentMegabytes(watched.pid()));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = cpuSeconds(watched.pid()) - settledCpu;
        if (!countReceived(state, "", watched.viewer().tally(), seconds)) {
            state.SkipWithError("no picture reached the headset");
            return;
        }
        state.counters["stream_cores"] = cpu / seconds;
        state.counters["rss_settled_MB"] = settledMemory;
        state.counters["rss_peak_MB"] = peakMemory;
        state.counters["rss_end_MB"] = residentMegabytes(watched.pid());
    }
}
BENCHMARK_CAPTURE(GlassToGlass, iPhone, "iPhone 16 Pro")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(GlassToGlass, iPad, "iPad Pro 13-inch (M4)")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The phone, the foldable (its cover screen) and the tablet at once, each
// scrolling, each to a headset of its own: what one machine's two cores give
// every stream when all of them compete.
void ThreeStreams(benchmark::State& state) {
    const auto duration = std::chrono::seconds(benchSeconds(60));
    const std::pair<const char*, const char*> devices[] = {
        {"iPhone_", "iPhone 16 Pro"}, {"Duo_", "iPhone Duo"}, {"iPad_", "iPad Pro 13-inch (M4)"}};
    for (auto _ : state) {
        ScratchHome home("kestrow-three-streams-bench");
        std::vector<std::unique_ptr<WatchedStream>> streams;
        for (auto [prefix, name] : devices)
            streams.push_back(std::make_unique<WatchedStream>(home, name));

        std::this_thread::sleep_for(std::chrono::seconds(5));
        for (auto& watched : streams) watched->viewer().restart();
        const auto start = Clock::now();
        std::this_thread::sleep_for(duration);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (!countReceived(state, devices[i].first, streams[i]->viewer().tally(), seconds)) {
                state.SkipWithError("no picture reached a headset");
                return;
            }
        }
    }
}
BENCHMARK(ThreeStreams)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The phone's scrolling app, streamed by its own `kestrow <UDID>` to `count`
// viewers on loopback, each naming the viewers feature.
class ViewedStream {
  public:
    ViewedStream(const ScratchHome& home, std::size_t count)
        : device_("iPhone 16 Pro", simkit::kScrollAppId),
          stream_(kestrowExecutable(), {device_.udid()}, {{"KESTROW_HUB", "1"}},
                  home.root() / "stream.log") {
        port_ = waitForService("_kestrow._tcp", device_.udid()).port;
        const auto key = Pairing::key(pairingCode());
        for (std::size_t i = 0; i < count; ++i)
            viewers_.push_back(std::make_unique<StreamViewer>(
                port_, key, std::vector<std::string>{std::string(feature::viewers)}));
    }

    const std::string& udid() const { return device_.udid(); }
    pid_t pid() const { return stream_.pid(); }
    std::uint16_t port() const { return port_; }
    void restart() {
        for (auto& viewer : viewers_) viewer->restart();
    }
    // Each viewer's figures as viewerN_ counters; false when a viewer got no picture.
    bool count(benchmark::State& state, double seconds) {
        for (std::size_t i = 0; i < viewers_.size(); ++i) {
            const std::string prefix = "viewer" + std::to_string(i + 1) + "_";
            if (!countReceived(state, prefix, viewers_[i]->tally(), seconds)) return false;
        }
        return true;
    }

  private:
    BootedDevice device_;
    Program stream_;
    std::uint16_t port_ = 0;
    std::vector<std::unique_ptr<StreamViewer>> viewers_;
};

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One phone-size stream of the scrolling app to 1, 2, 4 and 8 viewers on loopback
// at once, all from the one encoder: each viewer's fps and glass-to-glass median
// and 99th percentile (viewer1_ is the first to join; with one viewer, its figures
// alone).
//
// Release build, 10-second runs (KESTROW_BENCH_SECONDS=10) on the 15-core build
// machine at a load of about 4 from other builds:
//
//   viewers   fps (each)   viewer 1 median / p99 ms   medians of the others, ms
//   1         60.0          9.8 / 11.6
//   2         60.0          9.6 / 16.3                10.0
//   4         60.0          9.1 / 11.2                9.0 – 9.2
//   8         60.1          9.7 / 12.0                9.9 – 10.7
//
// The first viewer's median stays within 1 ms of its figure alone.
void Viewers(benchmark::State& state) {
    const auto duration = std::chrono::seconds(benchSeconds(60));
    for (auto _ : state) {
        ScratchHome home("kestrow-viewers-bench");
        ViewedStream viewed(home, static_cast<std::size_t>(state.range(0)));
        std::this_thread::sleep_for(std::chrono::seconds(5));
        viewed.restart();
        const auto start = Clock::now();
        std::this_thread::sleep_for(duration);
        if (!viewed.count(state, secondsSince(start)))
            state.SkipWithError("no picture reached a viewer");
    }
}
BENCHMARK(Viewers)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Three viewers watch the phone's scrolling app while a fourth, a kestrow-headset
// watching too, is stopped with SIGSTOP for 5 seconds: the three viewers' fps and
// glass-to-glass figures over those 5 seconds.
//
// Release build, the same machine and load as Viewers: each of the three 60.0 fps,
// medians 9.0–9.2 ms, 99th percentiles 11.6–12.5 ms. The host's statistics line
// meanwhile: "peer 4: 2 sent 118 skipped" (a key frame a second for the stopped
// one), the others 119–121 sent and none skipped.
void StoppedViewer(benchmark::State& state) {
    for (auto _ : state) {
        ScratchHome home("kestrow-stopped-viewer-bench");
        ViewedStream viewed(home, 3);
        Program stopped(kestrowExecutable().parent_path() / "kestrow-headset",
                        {"--code", pairingCode(), "watch", viewed.udid(), "--stats", "0"}, {},
                        home.root() / "stopped.log");
        std::this_thread::sleep_for(std::chrono::seconds(5));
        viewed.restart();
        kill(stopped.pid(), SIGSTOP);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double seconds = secondsSince(start);
        kill(stopped.pid(), SIGCONT);
        stopped.terminate();
        if (!viewed.count(state, seconds)) state.SkipWithError("no picture reached a viewer");
    }
}
BENCHMARK(StoppedViewer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// 1,000 viewers joining and leaving, one after another, while one viewer keeps
// watching the phone's scrolling app: the streaming process's open descriptors
// and resident memory after the first 20 cycles and after all of them, and the
// seconds the 1,000 took. Each joining viewer waits for its hello, so every one
// was taken in and greeted before it left.
//
// Release build, 15-core machine at a load of about 5: all 1,000 greeted in 1.6 s;
// 16 descriptors before and after; 110.99 MB resident before, 111.02 MB after.
void ViewerCycles(benchmark::State& state) {
    constexpr int cycles = 1000;
    for (auto _ : state) {
        ScratchHome home("kestrow-viewer-cycles-bench");
        ViewedStream viewed(home, 1);
        const auto key = Pairing::key(pairingCode());
        auto cycle = [&] {
            StreamViewer joining(viewed.port(), key,
                                 std::vector<std::string>{std::string(feature::viewers)});
            return joining.hello(std::chrono::seconds(10)).has_value();
        };
        for (int i = 0; i < 20; ++i) cycle();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const int descriptorsBefore = openDescriptors(viewed.pid());
        const double memoryBefore = residentMegabytes(viewed.pid());
        const auto start = Clock::now();
        int greeted = 0;
        for (int i = 0; i < cycles; ++i) greeted += cycle() ? 1 : 0;
        state.counters["seconds"] = secondsSince(start);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["greeted"] = greeted;
        state.counters["descriptors_before"] = descriptorsBefore;
        state.counters["descriptors_after"] = openDescriptors(viewed.pid());
        state.counters["rss_before_MB"] = memoryBefore;
        state.counters["rss_after_MB"] = residentMegabytes(viewed.pid());
    }
}
BENCHMARK(ViewerCycles)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// From the host's hello to the first decoded picture of a still screen, which
// only a key frame asked for at connection brings: for the first headset after
// the streaming process starts (every open through the hub is one), and for a
// headset that comes after it. Medians over five fresh processes.
//
// The headsets here live in this process, each with a decoder of its own. A
// decoder's first picture allocates its frame buffers; where the allocator hands
// back memory an earlier decoder freed that costs nothing, where it maps new pages
// their faults cost about 18 ms of the headset's CPU at phone size (2,000 faults).
// Left to its own thresholds the allocator returned that memory to the system
// between rounds, so every first headset paid the faults and no later one did:
// the host's first connection was charged for this process's allocator. Freed
// memory is kept for the rest of the run instead, and both headsets decode alike.
void FirstPicture(benchmark::State& state) {
    constexpr int rounds = 5;
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    for (auto _ : state) {
        ScratchHome home("kestrow-first-picture-bench");
        BootedDevice device("iPhone 16 Pro", std::nullopt);
        std::vector<double> first, later;
        for (int round = 0; round < rounds; ++round) {
            Program stream(kestrowExecutable(), {device.udid()}, {{"KESTROW_HUB", "1"}},
                           home.root() / "stream.log");
            const std::uint16_t port = waitForService("_kestrow._tcp", device.udid()).port;
            const auto key = Pairing::key(pairingCode());
            auto measured = [&](std::vector<double>& into) {
                StreamViewer viewer(port, key);
                auto elapsed = viewer.helloToFirstPicture(std::chrono::seconds(10));
                if (elapsed) into.push_back(*elapsed);
                return elapsed.has_value();
            };
            if (!measured(first) || !measured(later)) {
                state.SkipWithError("no picture reached the headset");
                return;
            }
        }
        state.counters["first_connection_ms"] = percentile(first, 0.5);
        state.counters["later_connection_ms"] = percentile(later, 0.5);
    }
}
BENCHMARK(FirstPicture)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// From a change of the phone's pasteboard (`simctl pbcopy` started) to the
// `clipboard` message that brings its text to a viewer naming the clipboard
// feature: the host looks at the pasteboard's change count at most twice a
// second, so this is up to that period plus the tool runs. Median, 99th
// percentile and the longest over 40 changes, one every 0.7 s (off the host's
// period, so the changes fall at every point of it).
//
// Release build, 15-core machine at a load of about 2: median 305 ms, 99th
// percentile and longest 510 ms.
void ClipboardToViewer(benchmark::State& state) {
    constexpr int changes = 40;
    for (auto _ : state) {
        ScratchHome home("kestrow-clipboard-bench");
        BootedDevice device("iPhone 16 Pro", std::nullopt);
        Program stream(kestrowExecutable(), {device.udid()}, {{"KESTROW_HUB", "1"}},
                       home.root() / "stream.log");
        const std::uint16_t port = waitForService("_kestrow._tcp", device.udid()).port;
        StreamViewer viewer(port, Pairing::key(pairingCode()),
                            {std::string(feature::viewers), std::string(feature::clipboard)});
        if (!viewer.hello(std::chrono::seconds(10))) {
            state.SkipWithError("the viewer was not greeted");
            return;
        }
        std::vector<double> delays;
        for (int i = 0; i < changes; ++i) {
            const std::string text = "change " + std::to_string(i);
            const auto changed = Clock::now();
            runKitTool({"simctl", "pbcopy", device.udid()}, text);
            auto arrived = viewer.clipboard(text, std::chrono::seconds(5));
            if (!arrived) {
                state.SkipWithError("a change did not reach the viewer within 5 s");
                return;
            }
            delays.push_back(std::chrono::duration<double, std::milli>(*arrived - changed).count());
            std::this_thread::sleep_until(changed + std::chrono::milliseconds(700));
        }
        state.counters["median_ms"] = percentile(delays, 0.5);
        state.counters["p99_ms"] = percentile(delays, 0.99);
        state.counters["longest_ms"] = *std::max_element(delays.begin(), delays.end());
    }
}
BENCHMARK(ClipboardToViewer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
