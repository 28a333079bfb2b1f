/*
 * Runs the gateway as a process under the hub: it reads the pairing key from an inherited pipe,
 * the port and hub name from the environment, then gets the certificate and listens. One line on
 * standard output tells the outcome, either the port and certificate fingerprint or a failure
 * sentence. exitAtEndOfInput() comes before all else, so the process is tied to its standard input
 * from the start.
 */
#include "web/gateway/GatewayProgram.h"

#include <openssl/crypto.h>

#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "base/Error.h"
#include "base/UserFolders.h"
#include "platform/ComputerName.h"
#include "platform/EndOfInput.h"
#include "platform/InheritedPipe.h"
#include "platform/Places.h"
#include "web/gateway/Gateway.h"
#include "web/gateway/GatewayLog.h"

namespace kestrow::web {

namespace {

constexpr std::uint16_t defaultPort = 7443;

// A whole decimal number of the environment's, or nothing.
template <class Number>
std::optional<Number> numberFrom(const char* variable) {
    const char* value = std::getenv(variable);
    if (!value) return std::nullopt;
    const std::string_view text(value);
    Number number{};
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The number must fill the whole text: "7443x" leaves a rest, and 70000 does not fit a 16-bit
    // port, so both give nothing, as an empty value does.
    if (failure != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return number;
}

int failed(const std::string& sentence) {
    std::cout << "failed " << sentence << std::endl;
    log(sentence);
    return 1;
}

}  // namespace

int runGateway() {
    exitAtEndOfInput();
    GatewaySetup setup;
    const std::optional<int> keyPipe = numberFrom<int>("KESTROW_KEY_FD");
    if (!keyPipe || !readInheritedPipe(*keyPipe, setup.key))
        return failed("The hub did not hand over the pairing key.");
    setup.firstPort = defaultPort;
    // Asked separately because numberFrom() returns nothing both for an unset variable, which
    // means the default port, and for a malformed one, which is an error.
    if (std::getenv("KESTROW_WEB_PORT")) {
        const std::optional<std::uint16_t> port = numberFrom<std::uint16_t>("KESTROW_WEB_PORT");
        if (!port) return failed("KESTROW_WEB_PORT is not a port number.");
        setup.firstPort = *port;
    }
    if (const char* name = std::getenv("KESTROW_NAME")) setup.hubName = name;
    std::filesystem::path webFolder;
    std::optional<Gateway> gateway;
    std::uint16_t port = 0;
    try {
        setup.names = certificateNames(hostName());
        setup.certificate = keptCertificate(places::configHome() / "kestrow", setup.names);
        webFolder = (places::executable().parent_path() / ".." / "share" / "kestrow" / "web")
                        .lexically_normal();
        setup.webFolder = webFolder;
        // Copied now, as setup is moved into the gateway before the line is printed.
        const std::string fingerprint = setup.certificate.fingerprint;
        gateway.emplace(std::move(setup));
        port = gateway->listen();
        std::cout << "listening " << port << " " << fingerprint << std::endl;
    } catch (const Error& error) {
        OPENSSL_cleanse(setup.key.data(), setup.key.size());
        return failed(error.what());
    }
    log("Serving browsers on port " + std::to_string(port));
    if (!std::filesystem::exists(webFolder / "index.html"))
        log("The web app's files are missing from " + webFolder.string() +
            ": browsers get no page to pair from");
    // Runs until standard input ends, which ends the process.
    std::mutex mutex;
    // Nothing notifies it, and the false predicate sends a spurious wakeup back to waiting, so
    // gateway stays alive.
    std::condition_variable never;
    std::unique_lock lock(mutex);
    never.wait(lock, [] { return false; });
    return 0;
}

}  // namespace kestrow::web
