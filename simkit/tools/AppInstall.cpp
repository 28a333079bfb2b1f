#include "simkit/tools/AppInstall.h"

#include "simkit/tools/RuntimeClient.h"
#include "simkit/tools/ToolFailure.h"

namespace fs = std::filesystem;

namespace kestrow::simkit {

namespace {

[[noreturn]] void installFailed(const std::string& problem) {
    throw ToolFailure(1,
                      "An error was encountered processing the command "
                      "(domain=IXUserPresentableErrorDomain, code=1):\n"
                      "This app could not be installed at this time.\n" +
                          problem);
}

}  // namespace

AppBundle installApp(const DeviceSet::Entry& device, const fs::path& source) {
    std::string problem;
    auto app = AppBundle::read(source, &problem);
    if (!app) installFailed(problem);
    RuntimeClient runtime(device.folder);
    runtime.run({"terminate", app->bundleId});  // a running copy ends first; none is fine

    fs::path container = device.folder.bundles() / newUdid();
    std::error_code error;
    fs::create_directories(container, error);
    if (!error)
        fs::copy(source, container / source.filename(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        std::error_code ignored;
        fs::remove_all(container, ignored);
        installFailed("Could not copy " + source.string() + ": " + error.message());
    }
    for (const auto& installed : installedApps(device.folder)) {
        if (installed.bundleId == app->bundleId && installed.path.parent_path() != container) {
            fs::remove_all(installed.path.parent_path(), error);
        }
    }
    runtime.run({"installed"});
    app->path = container / source.filename();
    return *app;
}

}  // namespace kestrow::simkit
