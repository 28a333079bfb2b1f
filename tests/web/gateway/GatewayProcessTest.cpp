// kestrow-web as the hub runs it: the key in an inherited pipe, the one line on its
// standard output, the certificate kept beside the pairing code, the port, the end.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <regex>

#include "GatewayFixture.h"
#include "TestBrowser.h"
#include "base/UserFolders.h"
#include "platform/Pipe.h"
#include "platform/WriteAll.h"
#include "support/TestSupport.h"
#include "web/gateway/WebCertificate.h"

namespace kestrow::web {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace net = boost::asio;

fs::path keptFolder() {
    return places::configHome() / "kestrow";
}

// kestrow-web with a key pipe (when given) inherited, its output in a file.
class GatewayProcess {
  public:
    // The key is written before the child starts. Its 32 bytes fit in the pipe's buffer, so the
    // write does not block although nobody reads yet.
    explicit GatewayProcess(std::vector<std::string> environment, bool handKey = true) {
        if (handKey) {
            auto pipe = makePipe();
            const std::string key(32, '\x5a');
            if (!pipe || !writeAll(pipe->write.get(), key)) throw std::runtime_error("no pipe");
            keyPipe_ = std::move(pipe->read);
            ::fcntl(keyPipe_.get(), F_SETFD, 0);
            // Clearing the descriptor flags above removes close-on-exec, so the pipe stays open in
            // the child under this same number.
            environment.push_back("KESTROW_KEY_FD=" + std::to_string(keyPipe_.get()));
        }
        child_.emplace(
            test::Child::Options{.arguments = {(test::buildDir() / "bin" / "kestrow-web").string()},
                                 .environment = std::move(environment),
                                 .pipeInput = true,
                                 .output = output_});
        // The child has inherited its own copy by now, so the test gives up the read end.
        keyPipe_ = {};
    }

    std::string output() const { return test::readFile(output_); }
    // The port and fingerprint of its `listening` line, once it is there.
    std::optional<std::pair<std::uint16_t, std::string>> listening() {
        // The newline is part of the pattern, so a line caught half written, with a port or
        // fingerprint cut short, does not match.
        const std::regex line("^listening ([0-9]+) ([0-9A-F:]+)\n");
        std::smatch match;
        std::string text;
        // The match points into text, so text lives outside the lambda and is not reassigned once
        // the search succeeds. A line starting with failed ends the wait early and leaves match
        // empty, which gives nullopt.
        if (!test::eventually([&] {
                text = output();
                return std::regex_search(text, match, line) || text.starts_with("failed");
            }) ||
            match.empty())
            return std::nullopt;
        return std::pair{static_cast<std::uint16_t>(std::stoi(match[1])), match[2].str()};
    }
    test::Child& child() { return *child_; }

  private:
    // The running number gives each process its own file, so a second run in one test does not
    // read the first one's line.
    fs::path output_ = test::testRoot() / ("gateway-" + std::to_string(++runs_) + ".out");
    Descriptor keyPipe_;
    std::optional<test::Child> child_;
    static inline int runs_ = 0;
};

// Binding port 0 has the system choose a port. The probe closes on return, which leaves that port
// for the process under test.
std::uint16_t freePort() {
    net::io_context io;
    net::ip::tcp::acceptor probe(io, {net::ip::tcp::v4(), 0});
    return probe.local_endpoint().port();
}

TEST(GatewayProcessTest, ListensWithItsKeptCertificateAndEndsWithItsInput) {
    const std::uint16_t port = freePort();
    std::string fingerprint;
    // Both runs share the config folder and the port: the first makes the certificate and the
    // second must find it again, on a port the first has let go.
    for (int run = 0; run < 2; ++run) {
        GatewayProcess gateway({"KESTROW_WEB_PORT=" + std::to_string(port)});
        auto listening = gateway.listening();
        ASSERT_TRUE(listening) << gateway.output();
        EXPECT_EQ(listening->first, port);
        const std::string kept = test::readFile(keptFolder() / WebCertificate::certificateFile);
        EXPECT_EQ(listening->second, fingerprintOf(kept));
        // The printed fingerprint is compared with the kept file above and here with the
        // certificate presented over TLS, so all three must agree.
        EXPECT_EQ(test::fetch(port, "/").fingerprint, listening->second) << "what browsers see";
        EXPECT_EQ(test::modeOf(keptFolder() / WebCertificate::keyFile), 0600u);
        // The first run only records the value; the comparison below says something from the
        // second run on.
        if (run == 0) fingerprint = listening->second;
        EXPECT_EQ(listening->second, fingerprint) << "made once, then reused";

        // The end of its standard input is the signal to stop, and it must count as a normal exit
        // with status 0.
        gateway.child().closeInput();
        EXPECT_EQ(gateway.child().wait(30s), 0) << gateway.output();
        EXPECT_THAT(gateway.output(), ::testing::Not(::testing::HasSubstr("failed")));
    }
}

TEST(GatewayProcessTest, ATakenPortMovesItToTheNextFreeOne) {
    net::io_context io;
    // Stays open until the test ends and so keeps the port taken.
    net::ip::tcp::acceptor taken(io, {net::ip::tcp::v4(), 0});
    const std::uint16_t port = taken.local_endpoint().port();
    GatewayProcess gateway({"KESTROW_WEB_PORT=" + std::to_string(port)});
    auto listening = gateway.listening();
    ASSERT_TRUE(listening) << gateway.output();
    EXPECT_GT(listening->first, port);
    // With port 50000 taken, anything from 50001 to 50019 passes.
    EXPECT_LT(listening->first, port + 20);
}

TEST(GatewayProcessTest, WhatKeepsItFromStartingIsOneFailedLine) {
    struct Case {
        std::vector<std::string> environment;
        bool handKey;
        std::string line;
    };
    // The second case does hand over a key, so the port is the only thing wrong with it.
    const std::vector<Case> cases = {
        {{}, false, "failed The hub did not hand over the pairing key.\n"},
        {{"KESTROW_WEB_PORT=port"}, true, "failed KESTROW_WEB_PORT is not a port number.\n"},
    };
    for (const Case& c : cases) {
        GatewayProcess gateway(c.environment, c.handKey);
        EXPECT_EQ(gateway.child().wait(30s), 1) << c.line;
        // Compares only the beginning of the output, with the newline included, so the failed line
        // must come first and be complete.
        EXPECT_THAT(gateway.output(), ::testing::StartsWith(c.line));
    }
}

}  // namespace
}  // namespace kestrow::web
