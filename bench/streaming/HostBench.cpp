// A streaming process end to end, as a wearer sees it: `kestrow <UDID>` streams a
// stand-in device whose scrolling app changes the whole screen every 1/60 s to a
// headset on loopback, which decodes every frame with libavcodec. Per device size:
//   glass-to-glass latency: from the device's frame stamp (its drawing time) to the
//     decoded picture at the headset, median and 99th percentile;
//   fps and Mbit/s that reach the headset;
//   the streaming process's resident memory: after the first 5 seconds, at its
//     highest, and at the end.
// Each run lasts KESTROW_BENCH_SECONDS (60 by default). It works in a temporary
// home of its own (pairing code, simulator kit, service registry), removed after.
//
// Measured on the 2-core build machine, release build, 60-second runs, libx264:
//
//                    glass-to-glass median / p99   fps    Mbit/s   resident MB (5 s / peak / end)
//   iPhone 1178×2556       12.6 / 21.9 ms           60.0   17.4     140.1 / 140.1 / 140.1
//   iPad   1524×2032       28.2 / 50.2 ms           55.2    4.6     206.5 / 206.5 / 206.5
//
// Memory stays flat over the run; the tablet's scaled frames cost more than 1/60 s
// on two cores, so a few updates a second are skipped there.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "BootedDevice.h"
#include "Programs.h"
#include "ProcessFigures.h"
#include "ScratchHome.h"
#include "Services.h"
#include "StreamViewer.h"
#include "app/PairingCodeStore.h"
#include "shared/Pairing.h"
#include "simkit/devices/AppBundle.h"

namespace {

using namespace kestrow;
using namespace kestrow::bench;
using Clock = std::chrono::steady_clock;

void GlassToGlass(benchmark::State& state, const char* deviceName) {
    const auto duration = std::chrono::seconds(benchSeconds(60));
    for (auto _ : state) {
        ScratchHome home("kestrow-host-bench");
        BootedDevice device(deviceName, simkit::kScrollAppId);
        // `kestrow <UDID>` as the hub starts it: it ends when its input closes.
        Program stream(kestrowExecutable(), {device.udid()}, {{"KESTROW_HUB", "1"}}, home.root() / "stream.log");
        const std::uint16_t port = waitForService("_kestrow._tcp", device.udid()).port;
        StreamViewer viewer(port, Pairing::key(pairingCode()));

        std::this_thread::sleep_for(std::chrono::seconds(5));
        viewer.restart();
        const double settledMemory = residentMegabytes(stream.pid());
        double peakMemory = settledMemory;
        const auto start = Clock::now();
        while (Clock::now() - start < duration) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            peakMemory = std::max(peakMemory, residentMegabytes(stream.pid()));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double endMemory = residentMegabytes(stream.pid());
        const auto tally = viewer.tally();
        if (tally.latencies.empty()) {
            state.SkipWithError("no picture reached the headset");
            return;
        }
        state.counters["latency_median_ms"] = percentile(tally.latencies, 0.5);
        state.counters["latency_p99_ms"] = percentile(tally.latencies, 0.99);
        state.counters["fps"] = static_cast<double>(tally.frames) / seconds;
        state.counters["Mbit_per_s"] = static_cast<double>(tally.bytes) * 8 / seconds / 1e6;
        state.counters["rss_settled_MB"] = settledMemory;
        state.counters["rss_peak_MB"] = peakMemory;
        state.counters["rss_end_MB"] = endMemory;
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

// From the host's hello to the first decoded picture of a still screen, which
// only a key frame asked for at connection brings: for the first headset after
// the streaming process starts (every open through the hub is one), and for a
// headset that comes after it. Medians over five fresh processes.
void FirstPicture(benchmark::State& state) {
    constexpr int rounds = 5;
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
