// The gateway's HTTPS side: the web app's files with their headers, and who may
// open the WebSocket.
#include <gtest/gtest.h>

#include "GatewayFixture.h"
#include "TestBrowser.h"

namespace kestrow::web {
namespace {

// Covers the headers as well as the bodies, since the browser enforces the page's restrictions
// only if the gateway sends them.
TEST(GatewayFilesTest, ServesThePageAndItsFilesWithTheirHeaders) {
    auto running = test::startGateway({});
    const test::HttpAnswer page = test::fetch(running.port, "/");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<!doctype html><title>Kestrow</title>");
    EXPECT_EQ(page.fingerprint, running.fingerprint);
    EXPECT_EQ(page.headers.at("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(page.headers.at("cache-control"), "no-store");
    EXPECT_EQ(page.headers.at("x-content-type-options"), "nosniff");
    EXPECT_EQ(page.headers.at("referrer-policy"), "no-referrer");
    const std::string port = std::to_string(running.port);
    // The policy contains the port, which is known only once the gateway runs. Both loopback names
    // are listed because the page may be opened under either.
    EXPECT_EQ(page.headers.at("content-security-policy"),
              "default-src 'self'; connect-src 'self' wss://localhost:" + port +
                  " wss://127.0.0.1:" + port +
                  "; object-src 'none'; base-uri 'none'; form-action 'none'; "
                  "frame-ancestors 'none'");

    const test::HttpAnswer script = test::fetch(running.port, "/app.js");
    ASSERT_EQ(script.status, 200);
    EXPECT_EQ(script.body, "export const app = 1;\n");
    EXPECT_EQ(script.headers.at("content-type"), "text/javascript; charset=utf-8");
    EXPECT_FALSE(script.headers.contains("cache-control"));

    // The second target tries to climb out of the web directory to the gateway's private key. The
    // third is the WebSocket's path, which a plain request without an upgrade must not find.
    for (const std::string target : {"/missing.js", "/../certificate/web-key.pem", "/ws"}) {
        const test::HttpAnswer missing = test::fetch(running.port, target);
        EXPECT_EQ(missing.status, 404) << target;
        EXPECT_EQ(missing.headers.at("x-content-type-options"), "nosniff") << target;
        // A private key in PEM form has this word in its first line, so finding it would mean that
        // the key was served.
        EXPECT_EQ(missing.body.find("PRIVATE"), std::string::npos) << target;
    }
}

TEST(GatewayFilesTest, OnlyThePageOfTheGatewayItselfOpensTheWebSocket) {
    auto running = test::startGateway({});
    const std::string port = std::to_string(running.port);
    // Most of these are wrong in one part: the host, the scheme or the port. The fourth begins
    // with a permitted origin, so a comparison of prefixes would let it in. Browsers send "null"
    // for pages without an origin of their own, such as sandboxed frames.
    for (const std::string& origin : std::vector<std::string>{
             "https://evil.example", "http://127.0.0.1:" + port, "https://127.0.0.1:1",
             "https://localhost:" + port + ".evil.example", "null", ""}) {
        EXPECT_EQ(test::upgradeStatus(running.port, origin), 403) << origin;
    }
    for (const std::string& origin :
         std::vector<std::string>{"https://localhost:" + port, "https://127.0.0.1:" + port}) {
        // 101 is the status for switching protocols, so the upgrade went through.
        EXPECT_EQ(test::upgradeStatus(running.port, origin), 101) << origin;
        test::TestBrowser browser(running.port, origin);
        ASSERT_TRUE(browser.opened()) << origin;
        // The gateway speaks first: the offer arrives although the browser has sent nothing.
        auto offer = browser.receive();
        ASSERT_TRUE(offer) << origin;
        // One byte of type, one of version and 16 of sid.
        EXPECT_EQ(offer->bytes.size(), 18u) << "type, version and sid";
        EXPECT_EQ(offer->bytes[0], 1);
    }
}

}  // namespace
}  // namespace kestrow::web
