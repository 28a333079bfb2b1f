// Soak runs: the streaming host (`kestrow <UDID>` of a booted stand-in device)
// and the hub under what a hostile local network and a misbehaving headset send,
// each run bounded in count and time, on loopback, in a temporary home of its own
// with the stand-in simulator kit. Every run prints the open descriptors and the
// resident memory of the processes it hits before, at the peak and after, and
// checks them against the bounds below: PASS or FAIL per check, and the exit
// status is 1 when any check failed.
//   flood   2,000 connections (silent, garbage, TLS with a wrong key) against the
//           host and 2,000 against the hub at once, while a headset pairs with
//           both and watches the stream, decoding every frame; after a round
//           like it that is not judged, and next to the same headset watching
//           as long without a flood
//   deaf    a paired peer that pings and never reads, with pings of the largest
//           payload each takes: 45,000 of 1,024 bytes at the host (more than its
//           send limit of echoes), 1,000 of 1,000,000 bytes at the hub
//   held    24 paired peers at the hub and 8 at the host before the handshake,
//           each announcing a 32,000,000-byte frame and sending 31,000,000 bytes
//           of it
//   agent   a foldable's posture agent stopped (SIGSTOP) for 5 s while a headset
//           sends hinge and gravity (about 60 Hz, 1 kHz during the stop: more
//           than the agent's input pipe holds) and pings every 10 ms, then
//           continued; two rounds
//   cycles  1,000 pair/leave cycles of a headset against the host and the hub
// `soak_bench [flood|deaf|held|agent|cycles]...` runs those named in that order (a
// run named twice runs twice: a second run shows whether what stayed was retained
// or grows), else all five. The flood lasts KESTROW_BENCH_SECONDS (10 by default).

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BootedDevice.h"
#include "DeafPinger.h"
#include "Flood.h"
#include "HubLink.h"
#include "HubProcess.h"
#include "PeakWatch.h"
#include "Peer.h"
#include "ProcessFigures.h"
#include "Programs.h"
#include "ScratchHome.h"
#include "Services.h"
#include "StreamViewer.h"
#include "Verdicts.h"
#include "shared/ControlMessages.h"
#include "shared/JsonCodec.h"
#include "shared/Pairing.h"
#include "simkit/devices/AppBundle.h"

namespace {

using namespace kestrow;
using namespace kestrow::bench;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double megabyte = 1024 * 1024;

// The flood.
constexpr int floodConnections = 2000;
constexpr auto floodLifetime = 6s;  // longer than the listener's 4 s for TLS
constexpr auto pairingLimit = 2s;   // for the headset, during the flood
constexpr double leastFramesPerSecond = 50;
// Descriptors at the peak: the listener's 64 unfinished handshakes, as many that
// it has just ended and not yet closed, and a few for the headset.
constexpr int floodDescriptorSlack = 2 * 64 + 8;
// Memory at the peak: 64 handshakes of about 55 KB each, and the headset's stream.
constexpr double floodPeakSlack = 32;
// Judged after a round like it (below), the hub kept 0.0 to 1.9 MB of a round in
// seven rounds here. It stood at 42.0 to 42.5 MB after every one; what varied was
// how much it had given back before the round (it started at 40.6 to 42.4 MB).
// 3 MB is that spread and half as much again.
constexpr double hubFloodRetention = 3;

// Memory that may stay with the allocator once connections are gone, in MB: pages
// of freed small blocks it keeps for the next ones.
constexpr double hostRetention = 4;
constexpr double hubRetention = 1;

// The peer that never reads: at most what waits for it (the send limit), the ping
// arriving, the ping being echoed and the arriving one's buffer before its last
// growth (the receive buffer doubles as bytes come), and 16 MB for the rest.
const double sendLimit = static_cast<double>(WireSettings{}.sendLimit) / megabyte;
const double hostDeafBound = sendLimit + 2.5 * largestControlPayload / megabyte + 16;
constexpr int hostDeafPings = 45'000;  // 1,029-byte frames: past the send limit
// The hub echoes nothing: only what arrives.
const double hubDeafBound = 2.5 * static_cast<double>(jsonSizeLimit) / megabyte + 16;

// Peers that announce a frame and send all but its last megabyte: a receiver
// reads none of a frame past its limit, so they leave it as it was.
constexpr std::size_t heldAnnounced = 32'000'000;
constexpr std::size_t heldSent = 31'000'000;
constexpr int hubHolders = 24;
constexpr int hostHolders = 8;
constexpr double heldBound = 50;

// The posture agent's stop.
constexpr auto agentStop = 5s;
constexpr double worstEchoWhileStopped = 250;  // ms: a stalled host queue would show seconds
constexpr auto agentCatchUp = 120s;
// Memory at the peak: while unfolded the host encodes the inner screen, whose
// encoder and pictures are larger than the cover screen's.
constexpr double agentPeakSlack = 64;
// The foldable's two screens, each a ring of 3 surfaces that grows by up to 4 for
// the one client watching (the host), and the largest of them (the inner screen).
constexpr int foldableSurfaceLimit = 2 * (3 + 4);
constexpr double largestFoldableSurface = 2160.0 * 1920 * 4 / megabyte;

constexpr int cycles = 1000;

double millisecondsOf(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Lines of a log holding `text`.
int linesWith(const std::filesystem::path& log, const std::string& text) {
    std::ifstream file(log);
    int count = 0;
    for (std::string line; std::getline(file, line);) count += line.find(text) != std::string::npos;
    return count;
}

// The last lines of a log.
std::string tail(const std::filesystem::path& log, std::size_t count) {
    std::ifstream file(log);
    std::deque<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back("    " + line + "\n");
        if (lines.size() > count) lines.pop_front();
    }
    std::string text;
    for (const auto& line : lines) text += line;
    return text;
}

// A process stopped with SIGSTOP until the object goes.
class Stopped {
  public:
    explicit Stopped(pid_t pid) : pid_(pid) { ::kill(pid_, SIGSTOP); }
    ~Stopped() { ::kill(pid_, SIGCONT); }
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;

  private:
    pid_t pid_;
};

// Calls `each` every `period` on a thread of its own until the object goes.
class Metronome {
  public:
    Metronome(std::chrono::microseconds period, std::function<void(int tick)> each)
        : thread_([this, period, each = std::move(each)] {
              auto next = Clock::now();
              for (int tick = 0; !stopping_; ++tick) {
                  each(tick);
                  next += period;
                  std::this_thread::sleep_until(next);
              }
          }) {}
    ~Metronome() {
        stopping_ = true;
        thread_.join();
    }
    Metronome(const Metronome&) = delete;
    Metronome& operator=(const Metronome&) = delete;

  private:
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

// The processes the runs hit: a hub, and the streaming host of a booted iPhone
// that runs the kit's scrolling app (a whole new screen every 1/60 s).
class Soak {
  public:
    explicit Soak(const std::filesystem::path& root)
        : root_(root),
          hub_(root / "hub.log"),
          key_(Pairing::key(hub_.code())),
          tls_(Pairing::tls(key_)),
          wrongKey_(Pairing::tls(Pairing::key("WRNG-CODE"))),
          phone_("iPhone 16 Pro", simkit::kScrollAppId),
          host_(kestrowExecutable(), {phone_.udid()}, {{"KESTROW_HUB", "1"}}, root / "stream.log"),
          hostPort_(waitForService("_kestrow._tcp", phone_.udid()).port) {
        // Some headsets first at each, so that what the first connections set up
        // for good (the host's buffers at their working size, the hub's listing) is
        // in the starting figures: a run repeated adds nothing to them.
        {
            StreamViewer viewer(hostPort_, key_);
            if (!viewer.firstPicture(20s))
                throw std::runtime_error("no picture reached the headset");
            std::this_thread::sleep_for(5s);  // the encoder's buffers grow to their working size
        }
        for (int round = 0; round < 20; ++round) {
            if (!Peer(queue_, hostPort_, tls_).ready(10s))
                throw std::runtime_error("the host did not pair a headset");
            if (!HubLink(queue_, hub_.port(), tls_).paired())
                throw std::runtime_error("the hub did not pair a headset");
        }
    }

    void flood();
    void deafPeer();
    void heldFrames();
    void stoppedAgent();
    void pairCycles();
    int failures() const { return verdicts_.failures(); }

  private:
    // The flood's plan against that port.
    Flood::Plan floodAt(std::uint16_t port, std::chrono::milliseconds period) const {
        return {.port = port,
                .wrongKey = wrongKey_,
                .connections = floodConnections,
                .period = period,
                .lifetime = floodLifetime};
    }
    // What a flood round saw: floods at the host and the hub, and a headset that
    // pairs with both well into them and watches the stream until they end.
    struct FloodRound {
        std::optional<double> hostPairing, hubPairing, firstPicture;  // ms from starting to connect
        double fps = 0;            // pictures decoded from the first one to the flood's planned end
        double window = 0;         // that time, in seconds
        double medianLatency = 0;  // glass to glass, ms
        double hostCpu = 0, hubCpu = 0;  // shares of a core while flooded
        double seconds = 0;              // from the flood's start to its last connection's end
        double watched = 0;              // seconds the headset was connected to the host
        Flood::Tally hostTally, hubTally;
        Figures hostBefore, hostPeak, hostAfter, hubBefore, hubPeak, hubAfter;
    };
    FloodRound floodRound(std::chrono::seconds period);
    // The same headset watching the host alone for as long as a flood round's did.
    struct Watch {
        double fps = 0;
        double hostCpu = 0;  // share of a core
        Figures before, after;
    };
    Watch watchAlone(double seconds);
    // The checks of the posture agent's run, where the device may add surfaces.
    void surfaceFigures(const Figures& before, const Figures& peak, double peakBesidesSurfaces,
                        const Figures& after);
    void descriptorPeak(const std::string& process, const Figures& before, const Figures& peak,
                        int slack);

    std::filesystem::path root_;
    HubProcess hub_;
    PreSharedKey key_;
    std::shared_ptr<const TlsSettings> tls_;
    std::shared_ptr<const TlsSettings>
        wrongKey_;  // derived once: a derivation takes a noticeable time
    BootedDevice phone_;
    Program host_;
    std::uint16_t hostPort_;
    SerialQueue queue_{"headsets"};
    Verdicts verdicts_;
};

std::optional<double> millisecondsSince(Clock::time_point start,
                                        std::optional<Clock::time_point> end) {
    if (!end) return std::nullopt;
    return millisecondsOf(*end - start);
}

std::string shown(std::optional<double> milliseconds) {
    return milliseconds ? std::to_string(static_cast<int>(*milliseconds)) + " ms" : "never";
}

Soak::Watch Soak::watchAlone(double seconds) {
    Watch watch;
    watch.before = settledFigures(host_.pid());
    const double cpu = cpuSeconds(host_.pid());
    const auto start = Clock::now();
    {
        StreamViewer viewer(hostPort_, key_);
        if (viewer.firstPicture(10s)) {
            viewer.restart();
            const auto first = Clock::now();
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(seconds)));
            watch.fps = static_cast<double>(viewer.tally().pictures) /
                        std::chrono::duration<double>(Clock::now() - first).count();
        }
    }
    watch.hostCpu = (cpuSeconds(host_.pid()) - cpu) /
                    std::chrono::duration<double>(Clock::now() - start).count();
    watch.after = settledFigures(host_.pid());
    return watch;
}

void Soak::descriptorPeak(const std::string& process, const Figures& before, const Figures& peak,
                          int slack) {
    verdicts_.check(peak.descriptors <= before.descriptors + slack,
                    process + ": peak descriptors within " + std::to_string(slack) +
                        " of the start (" + std::to_string(peak.descriptors - before.descriptors) +
                        ")");
}

Soak::FloodRound Soak::floodRound(std::chrono::seconds period) {
    FloodRound round;
    round.hostBefore = settledFigures(host_.pid());
    round.hubBefore = settledFigures(hub_.pid());
    const double hostCpu = cpuSeconds(host_.pid()), hubCpu = cpuSeconds(hub_.pid());
    PeakWatch watch({host_.pid(), hub_.pid()});
    const auto floodStart = Clock::now();
    Flood atHost(floodAt(hostPort_, period));
    Flood atHub(floodAt(hub_.port(), period));
    std::this_thread::sleep_until(floodStart + period / 5);  // well into the flood

    const auto hostStart = Clock::now();
    auto viewer = std::make_unique<StreamViewer>(hostPort_, key_);
    round.hostPairing = millisecondsSince(hostStart, viewer->hello(10s));
    const auto hubStart = Clock::now();
    auto link = std::make_unique<HubLink>(queue_, hub_.port(), tls_);
    round.hubPairing =
        millisecondsSince(hubStart, link->paired(10s) ? std::optional(Clock::now()) : std::nullopt);
    round.firstPicture = millisecondsSince(hostStart, viewer->firstPicture(10s));
    viewer->restart();
    const auto window = Clock::now();
    std::this_thread::sleep_until(floodStart + period);
    const auto tally = viewer->tally();
    round.window = std::chrono::duration<double>(Clock::now() - window).count();
    round.fps = round.window > 0.5 ? static_cast<double>(tally.pictures) / round.window : 0;
    round.medianLatency = percentile(tally.latencies, 0.5);
    const double flooded = std::chrono::duration<double>(Clock::now() - floodStart).count();
    round.hostCpu = (cpuSeconds(host_.pid()) - hostCpu) / flooded;
    round.hubCpu = (cpuSeconds(hub_.pid()) - hubCpu) / flooded;
    round.hostTally = atHost.finish();
    round.hubTally = atHub.finish();
    round.seconds = std::chrono::duration<double>(Clock::now() - floodStart).count();
    viewer.reset();
    round.watched = std::chrono::duration<double>(Clock::now() - hostStart).count();
    link.reset();
    round.hostPeak = watch.peak(host_.pid());
    round.hubPeak = watch.peak(hub_.pid());
    round.hostAfter = settledFigures(host_.pid());
    round.hubAfter = settledFigures(hub_.pid());
    return round;
}

void Soak::flood() {
    const auto period = std::chrono::seconds(benchSeconds(10));
    std::printf(
        "\nFlood: %d connections at the host and %d at the hub over %lld s (silent, garbage, wrong "
        "key),\n"
        "while a headset pairs with both and watches the stream\n",
        floodConnections, floodConnections, static_cast<long long>(period.count()));
    // A first round leaves memory with the allocator and the TLS library for good
    // (here about 9 MB at the host and at the hub, the next rounds 0 to 0.4 MB):
    // one like it, headsets included, is had before the figures start.
    const FloodRound warmUp = floodRound(period);
    std::printf("  a round like it first, not judged: host %.1f -> %.1f MB, hub %.1f -> %.1f MB\n",
                warmUp.hostBefore.megabytes, warmUp.hostAfter.megabytes, warmUp.hubBefore.megabytes,
                warmUp.hubAfter.megabytes);
    std::fflush(stdout);
    // A streaming host grows by itself in its first minutes of streaming (about
    // 126 to 150 MB, then flat), whatever else arrives: the same headset watching
    // as long without a flood shows how much of a round's growth is that, and the
    // host is judged by the difference.
    const Watch alone = watchAlone(warmUp.watched);
    const FloodRound round = floodRound(period);

    std::printf("  headset paired with the host in %s, with the hub in %s\n",
                shown(round.hostPairing).c_str(), shown(round.hubPairing).c_str());
    std::printf("  its first picture came %s after it started to connect\n",
                shown(round.firstPicture).c_str());
    std::printf(
        "  pictures decoded during the flood: %.1f fps over %.1f s (glass-to-glass median %.1f "
        "ms);\n"
        "  %.1f fps over %.1f s without a flood just before it\n",
        round.fps, round.window, round.medianLatency, alone.fps, warmUp.watched);
    std::printf(
        "  CPU during the flood: host %.0f %%, hub %.0f %%; the host's while a headset watched "
        "without it: "
        "%.0f %%\n",
        round.hostCpu * 100, round.hubCpu * 100, alone.hostCpu * 100);
    std::printf("  the last flood connection ended %.1f s after the first began\n", round.seconds);
    for (const auto& [label, counted] :
         {std::pair{"host", round.hostTally}, std::pair{"hub", round.hubTally}}) {
        std::printf(
            "  at the %-4s started %d, ended by it %d, outlived %lld s %d, unreachable %d, through "
            "TLS %d\n",
            label, counted.started, counted.endedByListener,
            static_cast<long long>(floodLifetime.count()), counted.outlived, counted.unreachable,
            counted.secured);
        verdicts_.check(counted.started == floodConnections && counted.outlived == 0 &&
                            counted.secured == 0 && counted.unreachable == 0,
                        std::string("the ") + label +
                            " ended every flood connection itself, none got through TLS");
    }
    verdicts_.check(
        round.hostPairing && *round.hostPairing <= millisecondsOf(pairingLimit),
        "the headset paired with the host within 2 s (" + shown(round.hostPairing) + ")");
    verdicts_.check(round.hubPairing && *round.hubPairing <= millisecondsOf(pairingLimit),
                    "the headset paired with the hub within 2 s (" + shown(round.hubPairing) + ")");
    verdicts_.check(round.fps >= leastFramesPerSecond,
                    "at least 50 fps during the flood (" + oneDecimal(round.fps) + ")");
    std::printf(
        "  host   resident MB %6.1f / %6.1f with the headset alone, %+.1f MB   (before / after);\n"
        "         of it the device's screen surfaces %.1f / %.1f alone, %.1f / %.1f with the "
        "flood\n",
        alone.before.megabytes, alone.after.megabytes,
        alone.after.megabytes - alone.before.megabytes, alone.before.shared, alone.after.shared,
        round.hostBefore.shared, round.hostAfter.shared);
    verdicts_.figures("host", round.hostBefore, round.hostPeak, round.hostAfter, hostRetention,
                      floodPeakSlack, Verdicts::ownGrowth(alone.before, alone.after));
    descriptorPeak("host", round.hostBefore, round.hostPeak, floodDescriptorSlack);
    verdicts_.figures("hub", round.hubBefore, round.hubPeak, round.hubAfter, hubFloodRetention,
                      floodPeakSlack);
    descriptorPeak("hub", round.hubBefore, round.hubPeak, floodDescriptorSlack);
}

void Soak::deafPeer() {
    const auto hostLog = root_ / "stream.log";
    const std::string closeLine = "Disconnected: " + std::string(Wire::stoppedReading);
    {
        std::printf(
            "\nA paired peer that pings with the largest pings each takes and never reads (15 s at "
            "most)\n");
        const DeafPinger::Plan plan{.port = hostPort_,
                                    .tls = tls_,
                                    .payload = largestControlPayload,
                                    .count = hostDeafPings,
                                    .every = 10us};
        {
            const int closedBefore = linesWith(hostLog, closeLine);
            const Figures before = settledFigures(host_.pid());
            PeakWatch watch({host_.pid()});
            auto pinger = std::make_unique<DeafPinger>(queue_, plan);
            const auto outcome = pinger->finish();
            pinger.reset();
            const Figures peak = watch.peak(host_.pid());
            const bool closed =
                waitUntil([&] { return linesWith(hostLog, closeLine) > closedBefore; }, 5s);
            const Figures after = settledFigures(host_.pid());
            std::printf("  host: %d pings went out in %.1f s, then %s\n", outcome.sent,
                        outcome.seconds,
                        outcome.ended ? "the host ended the connection" : "the peer left");
            verdicts_.check(closed, "the host closed the peer with \"" +
                                        std::string(Wire::stoppedReading) + "\"");
            verdicts_.figures("host", before, peak, after, hostRetention, hostDeafBound);
        }
        {
            const Figures before = settledFigures(hub_.pid());
            PeakWatch watch({hub_.pid()});
            const DeafPinger::Plan atHub{
                .port = hub_.port(), .tls = tls_, .payload = jsonSizeLimit};
            auto pinger = std::make_unique<DeafPinger>(queue_, atHub);
            const auto outcome = pinger->finish();
            pinger.reset();
            const Figures peak = watch.peak(hub_.pid());
            const Figures after = settledFigures(hub_.pid());
            std::printf(
                "  hub:  %d pings went out in %.1f s, then %s (the hub answers no ping, so nothing "
                "waits for "
                "the peer)\n",
                outcome.sent, outcome.seconds,
                outcome.ended ? "the hub ended the connection" : "the peer left");
            HubLink link(queue_, hub_.port(), tls_);
            verdicts_.check(link.paired(10s), "the hub pairs a headset afterwards");
            verdicts_.figures("hub", before, peak, after, hubRetention, hubDeafBound);
        }
    }
}

void Soak::heldFrames() {
    std::printf(
        "\nPeers that announce a %zu-byte frame, send %zu bytes of it and wait: %d paired at the "
        "hub, %d at "
        "the host before the handshake\n",
        heldAnnounced, heldSent, hubHolders, hostHolders);
    const struct {
        const char* label;
        pid_t pid;
        std::uint16_t port;
        int peers;
        Kind kind;
    } targets[] = {{"hub", hub_.pid(), hub_.port(), hubHolders, Kind::deploy},
                   {"host", host_.pid(), hostPort_, hostHolders, Kind::version}};
    for (const auto& target : targets) {
        const Figures before = settledFigures(target.pid);
        PeakWatch watch({target.pid});
        std::vector<std::unique_ptr<DeafPinger>> holders;
        for (int i = 0; i < target.peers; ++i) {
            holders.push_back(
                std::make_unique<DeafPinger>(queue_, DeafPinger::Plan{.port = target.port,
                                                                      .tls = tls_,
                                                                      .payload = heldSent,
                                                                      .count = 1,
                                                                      .kind = target.kind,
                                                                      .announced = heldAnnounced}));
        }
        int ended = 0;
        double longest = 0;
        for (auto& holder : holders) {
            const auto outcome = holder->finish();
            ended += outcome.ended;
            longest = std::max(longest, outcome.seconds);
        }
        holders.clear();
        const Figures peak = watch.peak(target.pid);
        const Figures after = settledFigures(target.pid);
        std::printf("  %s: ended %d of %d peers itself, the last %.1f s after it started\n",
                    target.label, ended, target.peers, longest);
        verdicts_.check(ended == target.peers,
                        std::string("the ") + target.label + " ended every such peer itself");
        verdicts_.figures(target.label, before, peak, after,
                          target.pid == hub_.pid() ? hubRetention : hostRetention, heldBound);
    }
    HubLink link(queue_, hub_.port(), tls_);
    verdicts_.check(link.paired(10s), "the hub pairs a headset afterwards");
}

void Soak::stoppedAgent() {
    std::printf(
        "\nA foldable's posture agent stopped for %lld s while a headset sends hinge and gravity "
        "(60 Hz, 1 kHz "
        "during the stop) and pings every 10 ms; twice\n",
        static_cast<long long>(agentStop.count()));
    BootedDevice duo("iPhone Duo", std::nullopt);
    const auto log = root_ / "duo.log";
    Program host(kestrowExecutable(), {duo.udid()}, {{"KESTROW_HUB", "1"}}, log);
    const std::uint16_t port = waitForService("_kestrow._tcp", duo.udid()).port;
    Peer peer(queue_, port, tls_);
    if (!peer.ready(10s))
        throw std::runtime_error("the headset did not pair with the foldable's host");
    std::optional<pid_t> agent;
    waitUntil([&] { return (agent = descendantNamed(host.pid(), "posture-agent")).has_value(); },
              20s);
    if (!agent) throw std::runtime_error("the foldable's host started no posture agent");
    // Unfolded and folded again first, so that both screens have been shown (each
    // switch makes a new encoder) before the figures start.
    for (const float degrees : {170.5f, 30.5f}) {
        const int switches = linesWith(log, "Now showing screen");
        peer.send(Kind::hinge, HingeMessage{degrees}.encode());
        if (!peer.hingeReported(degrees, 10s) ||
            !waitUntil([&] { return linesWith(log, "Now showing screen") > switches; }, 10s))
            throw std::runtime_error("the foldable did not switch screens with its hinge");
    }

    // Redraws under load grow the device's rings of screen surfaces, each of which
    // the host maps; they do not shrink. The host's own descriptors must come back,
    // and the surfaces stay within the rings' limit.
    for (int round = 1; round <= 2; ++round) {
        std::printf("  round %d\n", round);
        const Figures before = settledFigures(host.pid());
        PeakWatch watch({host.pid()});
        std::atomic<int> pings = 0;
        std::atomic<bool> burst = false;
        std::vector<double> running, stopped, continued;
        int pingsWhileStopped = 0;
        {
            // Hinge and gravity at about 60 Hz, as a headset's motion arrives, and at
            // 1 kHz while the agent is stopped: more than its input pipe holds.
            Metronome load(1000us, [&](int tick) {
                if (burst || tick % 16 == 0) {
                    peer.send(Kind::hinge,
                              HingeMessage{static_cast<float>(10 + tick / 16 % 160)}.encode());
                    peer.send(
                        Kind::gravity,
                        GravityMessage{0.0f, -1.0f, static_cast<float>(tick % 100) / 100}.encode());
                }
                if (tick % 10 == 0) {
                    peer.ping();
                    ++pings;
                }
            });
            std::this_thread::sleep_for(2s);
            running = peer.takeRoundTrips();
            const int pingsAtStop = pings;
            {
                Stopped stop(*agent);
                burst = true;
                std::this_thread::sleep_for(agentStop);
                burst = false;
                stopped = peer.takeRoundTrips();
                pingsWhileStopped = pings - pingsAtStop;
            }
            std::this_thread::sleep_for(2s);
            continued = peer.takeRoundTrips();
        }
        // The agent works through what waited for it; the last angle sent comes back.
        const float last = 40.5f + static_cast<float>(round);
        const auto sent = Clock::now();
        peer.send(Kind::hinge, HingeMessage{last}.encode());
        const auto caughtUp = millisecondsSince(sent, peer.hingeReported(last, agentCatchUp)
                                                          ? std::optional(Clock::now())
                                                          : std::nullopt);
        peer.ping();
        std::this_thread::sleep_for(1s);  // the screen check after the last angle
        const auto finalEchoes = peer.takeRoundTrips();
        const Figures peak = watch.peak(host.pid());
        const double peakBesidesSurfaces = watch.peakBesidesShared(host.pid());
        const Figures after = settledFigures(host.pid());

        auto show = [](const char* phase, const std::vector<double>& trips) {
            std::printf("  ping echoes %-26s %5zu, round trip median %6.1f ms, worst %6.1f ms\n",
                        phase, trips.size(), percentile(trips, 0.5), percentile(trips, 1));
        };
        show("before the stop (2 s):", running);
        show("while stopped:", stopped);
        show("after SIGCONT (2 s):", continued);
        std::printf("  once the load ended, the last angle sent came back from the agent in %s\n",
                    shown(caughtUp).c_str());
        verdicts_.check(static_cast<double>(stopped.size()) >= 0.95 * pingsWhileStopped,
                        "ping echoes kept flowing while the agent was stopped (" +
                            std::to_string(stopped.size()) + " of " +
                            std::to_string(pingsWhileStopped) + " pings sent meanwhile)");
        verdicts_.check(
            percentile(stopped, 1) <= worstEchoWhileStopped,
            "no echo took over " + oneDecimal(worstEchoWhileStopped) + " ms while it was stopped");
        verdicts_.check(
            linesWith(log,
                      "Duo helper: the posture agent is not reading; older commands are dropped") >=
                round,
            "the host dropped older commands for the stopped agent and said so");
        if (!verdicts_.check(!continued.empty() && !finalEchoes.empty() && caughtUp.has_value(),
                             "after SIGCONT echoes flow, and the agent catches up and reports the "
                             "last angle sent")) {
            std::printf("  the host's log ends:\n%s", tail(log, 20).c_str());
        }
        surfaceFigures(before, peak, peakBesidesSurfaces, after);
    }
}

void Soak::surfaceFigures(const Figures& before, const Figures& peak, double peakBesidesSurfaces,
                          const Figures& after) {
    // A surface becomes resident in the host as it reads it, which may be rounds
    // after the device added it (a round kept 10 MB with no surface added).
    std::printf(
        "  host   descriptors   %d / %d / %d, %d / %d of them screen surfaces   (before / peak / "
        "after)\n"
        "         resident MB   %.1f / %.1f / %.1f, besides the screen surfaces %.1f / %.1f / "
        "%.1f\n",
        before.descriptors, peak.descriptors, after.descriptors, surfacesOf(before),
        surfacesOf(after), before.megabytes, peak.megabytes, after.megabytes, ownMegabytes(before),
        peakBesidesSurfaces, ownMegabytes(after));
    verdicts_.check(
        before.descriptors - surfacesOf(before) == after.descriptors - surfacesOf(after),
        "host: descriptors other than screen surfaces back to " +
            std::to_string(before.descriptors - surfacesOf(before)));
    verdicts_.check(surfacesOf(after) <= foldableSurfaceLimit,
                    "host: at most " + std::to_string(foldableSurfaceLimit) +
                        " screen surfaces held (" + std::to_string(surfacesOf(after)) + ")");
    verdicts_.check(after.shared <= surfacesOf(after) * largestFoldableSurface,
                    "host: the screen surfaces take at most " + std::to_string(surfacesOf(after)) +
                        " times " + oneDecimal(largestFoldableSurface) + " MB (" +
                        oneDecimal(after.shared) + " MB)");
    const double kept = ownMegabytes(after) - ownMegabytes(before);
    verdicts_.check(kept <= hostRetention,
                    "host: resident memory besides the screen surfaces back within " +
                        oneDecimal(hostRetention) + " MB (" + signedDecimal(kept) + " MB)");
    const double peakGrowth = peakBesidesSurfaces - ownMegabytes(before);
    verdicts_.check(peakGrowth <= agentPeakSlack,
                    "host: peak memory besides the screen surfaces within " +
                        oneDecimal(agentPeakSlack) + " MB of the start (" +
                        signedDecimal(peakGrowth) + " MB)");
}

void Soak::pairCycles() {
    std::printf("\n%d pair/leave cycles of a headset\n", cycles);
    auto run = [&](const char* label, pid_t pid, const std::function<bool()>& pairAndLeave,
                   double retention) {
        const Figures before = settledFigures(pid);
        PeakWatch watch({pid});
        const auto start = Clock::now();
        int unpaired = 0;
        for (int cycle = 0; cycle < cycles; ++cycle) unpaired += !pairAndLeave();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const Figures peak = watch.peak(pid);
        const Figures after = settledFigures(pid);
        std::printf("  %s: %d cycles in %.1f s\n", label, cycles, seconds);
        verdicts_.check(unpaired == 0, std::string("every cycle paired with the ") + label + " (" +
                                           std::to_string(unpaired) + " did not)");
        verdicts_.figures(label, before, peak, after, retention, 16);
    };
    run(
        "host", host_.pid(), [&] { return Peer(queue_, hostPort_, tls_).ready(10s); },
        hostRetention);
    run(
        "hub", hub_.pid(), [&] { return HubLink(queue_, hub_.port(), tls_).paired(10s); },
        hubRetention);
}

}  // namespace

int main(int argc, char** argv) {
    const std::map<std::string, void (Soak::*)()> runs{{"flood", &Soak::flood},
                                                       {"deaf", &Soak::deafPeer},
                                                       {"held", &Soak::heldFrames},
                                                       {"agent", &Soak::stoppedAgent},
                                                       {"cycles", &Soak::pairCycles}};
    std::vector<std::string> named(argv + 1, argv + argc);
    if (named.empty()) named = {"flood", "deaf", "held", "agent", "cycles"};
    for (const auto& name : named) {
        if (!runs.contains(name)) {
            std::fprintf(stderr, "usage: soak_bench [flood|deaf|held|agent|cycles]...\n");
            return 2;
        }
    }
    try {
        ScratchHome home("kestrow-soak-bench");
        Soak soak(home.root());
        for (const auto& name : named) (soak.*runs.at(name))();
        std::printf("\n%s\n", soak.failures() ? "FAILED" : "PASSED");
        return soak.failures() ? 1 : 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "soak_bench: %s\n", error.what());
        return 2;
    }
}
