// The browser gateway under churn, in this process against the real `kestrow` hub in
// a temporary home of its own, with the test browser (Beast's WebSocket client and
// the browser's side of the pairing) on loopback:
//   1. 1,000 failed pairings: a wrong code each, answered "refused". The throttle
//      lets 30 failures a minute through; its clock is the gateway's to give, and
//      this run's moves on by 61 seconds at every reading, so no pairing waits and
//      the run takes seconds instead of 33 minutes (the throttle's own table is
//      tested in web_crypto_tests; here it is the gateway's memory and descriptors).
//   2. 1,000 connect/leave cycles: a browser pairs with the hub's code, says its
//      version, gets the hub's version and devices through the gateway, and leaves.
// Each with this process's open descriptors and resident memory before and after
// (after one cycle that sets up what stays), once the gateway has let every
// connection go; what is open after and was not before is listed.
//
// Measured on the build machine, test build, while other helpers' builds ran:
//
//   1,000 browsers each (this process: descriptors, resident MB)
//                                     time    descriptors      resident MB
//   failed pairings                 50.9 s    11 -> 11       27.7 -> 28.0
//   connect, pair, list, leave     139.1 s    14 -> 14       28.2 -> 28.2
//
// A failed pairing takes about 50 ms (the browser's and the gateway's CPace and the
// TLS handshake); a cycle with the hub about 139 ms. Without the first cycle the
// descriptors went 11 -> 14 once: the relay queue's reactor.
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "HubProcess.h"
#include "ProcessFigures.h"
#include "ScratchHome.h"
#include "Services.h"
#include "TestBrowser.h"
#include "shared/Kind.h"
#include "shared/Pairing.h"
#include "web/gateway/Gateway.h"

namespace kestrow::bench {
namespace {

using namespace std::chrono_literals;

constexpr int cycles = 1000;

struct Run {
    std::unique_ptr<web::Gateway> gateway;
    std::uint16_t port = 0;
};

Run startGateway(const std::filesystem::path& root, const PreSharedKey& key,
                 const std::string& hubName) {
    web::GatewaySetup setup;
    setup.names = {"localhost"};
    setup.certificate = web::keptCertificate(root / "certificate", setup.names);
    setup.webFolder = root / "web";
    setup.key = key;
    setup.hubName = hubName;
    setup.firstPort = 0;
    // Past every failure's minute at each reading: the throttle never holds a start.
    auto readings = std::make_shared<std::atomic<long>>(0);
    const auto origin = std::chrono::steady_clock::now();
    setup.clock = [readings, origin] { return origin + std::chrono::seconds(61) * ++*readings; };
    Run run;
    run.gateway = std::make_unique<web::Gateway>(std::move(setup));
    run.port = run.gateway->listen();
    return run;
}

void settle(web::Gateway& gateway) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (gateway.connections() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
}

void failedPairing(std::uint16_t port, const PreSharedKey& wrong) {
    test::TestBrowser browser(port);
    if (!browser.pair(wrong, "hub")) throw std::runtime_error("the pairing did not run");
    auto refused = browser.receive();
    if (!refused || !refused->text) throw std::runtime_error("a wrong code was not refused");
}

void connectAndLeave(std::uint16_t port, const PreSharedKey& key) {
    test::TestBrowser browser(port);
    if (!browser.pair(key, "hub")) throw std::runtime_error("the pairing did not run");
    browser.sendSealed(toByte(Kind::version), toBytes("2 0.3.0 viewers"));
    if (!browser.receiveKind(toByte(Kind::version)) || !browser.receiveKind(toByte(Kind::devices)))
        throw std::runtime_error("the hub's devices did not come through the gateway");
}

// What is open in after and was not in before (both sorted).
std::vector<std::string> newTargets(const std::vector<std::string>& before,
                                    const std::vector<std::string>& after) {
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    return added;
}

template <class Cycle>
void measure(const char* what, web::Gateway& gateway, Cycle cycle) {
    // One first: the first relay starts the relay queue's reactor (an epoll, an
    // eventfd and a timerfd), which then stays for every later one.
    cycle();
    settle(gateway);
    const Figures before = settledFigures(::getpid());
    const std::vector<std::string> beforeTargets = descriptorTargets(::getpid());
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < cycles; ++i) cycle();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    settle(gateway);
    const Figures after = settledFigures(::getpid());
    std::printf("  %-28s %7.1f s %5d -> %-5d %7.1f -> %.1f\n", what, seconds, before.descriptors,
                after.descriptors, before.megabytes, after.megabytes);
    for (const std::string& target : newTargets(beforeTargets, descriptorTargets(::getpid())))
        std::printf("    open after, not before: %s\n", target.c_str());
}

}  // namespace
}  // namespace kestrow::bench

int main() {
    using namespace kestrow;
    try {
        bench::ScratchHome home("kestrow-gateway-bench");
        bench::HubProcess hub(home.root() / "hub.log");
        const PreSharedKey key = Pairing::key(hub.code());
        const PreSharedKey wrong = Pairing::key("WXYZ6789");
        const bench::Service announced = bench::waitForService("_kestrow-hub._tcp", "");
        auto run = bench::startGateway(home.root(), key, announced.name);
        std::printf("1,000 browsers each (this process: descriptors, resident MB)\n");
        std::printf("  %-28s %9s %14s %16s\n", "", "time", "descriptors", "resident MB");
        bench::measure("failed pairings", *run.gateway,
                       [&] { bench::failedPairing(run.port, wrong); });
        bench::measure("connect, pair, list, leave", *run.gateway,
                       [&] { bench::connectAndLeave(run.port, key); });
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gateway_bench: %s\n", error.what());
        return 1;
    }
}
