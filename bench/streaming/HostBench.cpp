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

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/PairingCodeStore.h"
#include "headset/Picture.h"
#include "headset/VideoDecoder.h"
#include "platform/LocalRegistry.h"
#include "platform/Places.h"
#include "platform/SerialQueue.h"
#include "platform/TransportConnection.h"
#include "shared/Pairing.h"
#include "shared/Wire.h"
#include "simkit/devices/AppBundle.h"
#include "simkit/devices/DeviceSet.h"
#include "simkit/stamp/FrameStamp.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace kestrow;
using Clock = std::chrono::steady_clock;

pid_t spawnProgram(std::vector<std::string> arguments, int input = -1, int output = -1) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    if (output >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    }
    pid_t pid = -1;
    int failure = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) throw std::runtime_error("could not start " + arguments[0]);
    return pid;
}

int finish(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void runTool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), (places::resourcesDir() / "xcrun").string());
    int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int status = finish(spawnProgram(arguments, -1, quiet));
    ::close(quiet);
    if (status != 0)
        throw std::runtime_error("xcrun " + arguments[1] + " " + arguments[2] + " failed");
}

// A home of its own for everything the run writes; the environment is put back after.
class ScratchHome {
public:
    ScratchHome() {
        std::string pattern = (fs::temp_directory_path() / "kestrow-host-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        root_ = pattern;
        for (auto [variable, name] : places_) {
            if (const char* value = std::getenv(variable)) saved_.emplace_back(variable, value);
            fs::create_directories(root_ / name);
            setenv(variable, (root_ / name).c_str(), 1);
        }
        fs::permissions(root_ / "run", fs::perms::owner_all);
        setenv("KESTROW_ANNOUNCER", "local", 1);
    }
    ~ScratchHome() {
        for (auto [variable, name] : places_) unsetenv(variable);
        for (const auto& [variable, value] : saved_) setenv(variable.c_str(), value.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& root() const { return root_; }

private:
    static constexpr std::pair<const char*, const char*> places_[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_STATE_HOME", "state"},
        {"XDG_DATA_HOME", "data"},
        {"XDG_RUNTIME_DIR", "run"},
        {"TMPDIR", "tmp"},
        {"KESTROW_SIMKIT_HOME", "simkit"}};
    fs::path root_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

// The named device booted with its scrolling app in front; shut down afterwards.
class ScrollingDevice {
public:
    explicit ScrollingDevice(const std::string& name) {
        udid_ = simkit::DeviceSet::standard().find(name)->folder.udid();
        runTool({"simctl", "boot", udid_});
        runTool({"simctl", "launch", udid_, simkit::kScrollAppId});
    }
    ~ScrollingDevice() {
        try {
            runTool({"simctl", "shutdown", udid_});
        } catch (const std::exception&) {
        }
    }
    const std::string& udid() const { return udid_; }

private:
    std::string udid_;
};

// `kestrow <UDID>` as the hub starts it: it ends when its input closes.
class StreamingProcess {
public:
    StreamingProcess(const std::string& udid, const fs::path& log) {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        setenv("KESTROW_HUB", "1", 1);
        pid_ = spawnProgram(
            {(places::executable().parent_path().parent_path() / "bin" / "kestrow").string(), udid},
            pipe[0], output);
        unsetenv("KESTROW_HUB");
        ::close(pipe[0]);
        ::close(output);
        input_ = pipe[1];
    }
    ~StreamingProcess() {
        ::close(input_);
        finish(pid_);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
};

double residentMegabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}

// What the headset measures: every frame decoded as it arrives, with the headset
// stand-in's own decoder, and its stamp read.
class Viewer {
public:
    // On the headset's queue.
    void take(Kind kind, const Bytes& payload) {
        if (kind == Kind::config) {
            decoder_.configure(payload);
        } else if (kind == Kind::frame) {
            ++frames_;
            bytes_ += payload.size();
            if (auto picture = decoder_.decode(payload).picture) measure(*picture);
        }
    }

    std::vector<double> latencies;  // milliseconds, one for each new picture
    std::uint64_t frames_ = 0;
    std::uint64_t bytes_ = 0;

private:
    void measure(const headset::Picture& picture) {
        auto stamp = stamp::read(picture.luma(), picture.width(), picture.height(),
                                 picture.lumaStride(), stamp::Pixels::luma);
        if (!stamp || stamp->frame == lastFrame_) return;
        lastFrame_ = stamp->frame;
        latencies.push_back(
            static_cast<double>(stamp::elapsedSince(*stamp, stamp::nowMicroseconds())) / 1000);
    }

    headset::VideoDecoder decoder_;
    std::uint32_t lastFrame_ = 0;
};

std::uint16_t portOf(const std::string& udid) {
    SerialQueue queue("resolve");
    for (int attempt = 0; attempt < 300; ++attempt) {
        std::promise<std::uint16_t> port;
        queue.post([&] {
            LocalRegistry::standard()->resolve(
                udid, "_kestrow._tcp", queue.context(),
                [&](std::optional<Announcer::Endpoint> endpoint, std::optional<NetworkError>) {
                    port.set_value(endpoint ? endpoint->port : 0);
                });
        });
        if (auto found = port.get_future().get()) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw std::runtime_error("the stream was never announced");
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(
                                                  static_cast<double>(values.size()) * fraction))];
}

void GlassToGlass(benchmark::State& state, const char* deviceName) {
    const char* configured = std::getenv("KESTROW_BENCH_SECONDS");
    const auto duration = std::chrono::seconds(configured ? std::atoi(configured) : 60);
    for (auto _ : state) {
        ScratchHome home;
        ScrollingDevice device(deviceName);
        StreamingProcess stream(device.udid(), home.root() / "stream.log");
        const std::uint16_t port = portOf(device.udid());

        SerialQueue headset("headset");
        Viewer viewer;
        std::shared_ptr<Wire> wire;
        headset.sync([&] {
            wire = std::make_shared<Wire>(
                TransportConnection::outgoing("127.0.0.1", port,
                                              Pairing::tls(Pairing::key(pairingCode()))),
                headset.context());
            wire->onMessage = [&](Kind kind, const Bytes& payload) { viewer.take(kind, payload); };
            wire->start();
        });

        std::this_thread::sleep_for(std::chrono::seconds(5));
        const auto [framesBefore, bytesBefore] = headset.sync([&] {
            viewer.latencies.clear();
            return std::pair{viewer.frames_, viewer.bytes_};
        });
        const double settledMemory = residentMegabytes(stream.pid());
        double peakMemory = settledMemory;
        const auto start = Clock::now();
        while (Clock::now() - start < duration) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            peakMemory = std::max(peakMemory, residentMegabytes(stream.pid()));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double endMemory = residentMegabytes(stream.pid());
        auto [latencies, frames, bytes] = headset.sync([&] {
            return std::tuple{viewer.latencies, viewer.frames_ - framesBefore,
                              viewer.bytes_ - bytesBefore};
        });
        headset.sync([&] {
            wire->close("Disconnected");
            wire.reset();
        });
        if (latencies.empty()) {
            state.SkipWithError("no picture reached the headset");
            return;
        }
        state.counters["latency_median_ms"] = percentile(latencies, 0.5);
        state.counters["latency_p99_ms"] = percentile(latencies, 0.99);
        state.counters["fps"] = static_cast<double>(frames) / seconds;
        state.counters["Mbit_per_s"] = static_cast<double>(bytes) * 8 / seconds / 1e6;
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

}  // namespace
