/*
 * Starts a gateway inside the test process over a small web folder written first, and returns it
 * with its port and certificate fingerprint. The helpers beside it read a file's permission bits
 * and turn a pairing code into a key.
 */
#include "GatewayFixture.h"

#include <sys/stat.h>

#include <fstream>

#include "shared/Pairing.h"
#include "support/TestSupport.h"

namespace kestrow::test {

std::filesystem::path webFolder() {
    return testRoot() / "web";
}

RunningGateway startGateway(const PreSharedKey& key, const std::string& hubName,
                            web::GatewaySetup setup) {
    std::filesystem::create_directories(webFolder());
    std::ofstream(webFolder() / "index.html") << "<!doctype html><title>Kestrow</title>";
    std::ofstream(webFolder() / "app.js") << "export const app = 1;\n";
    setup.webFolder = webFolder();
    setup.names = {"localhost"};
    setup.certificate = web::keptCertificate(testRoot() / "certificate", setup.names);
    setup.key = key;
    setup.hubName = hubName;
    setup.firstPort = 0;
    RunningGateway running;
    // Copied before the setup is moved into the gateway, after which its certificate can no longer
    // be read here.
    running.fingerprint = setup.certificate.fingerprint;
    running.gateway = std::make_unique<web::Gateway>(std::move(setup));
    running.port = running.gateway->listen();
    return running;
}

mode_t modeOf(const std::filesystem::path& file) {
    // Zeroed first, so a file that cannot be read gives 0.
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_mode & 0777;
}

PreSharedKey keyOf(const std::string& code) {
    return Pairing::key(Pairing::normalize(code));
}

}  // namespace kestrow::test
