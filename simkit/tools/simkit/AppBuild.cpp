#include "simkit/tools/simkit/AppBuild.h"

#include <plist/plist.h>

#include <fstream>
#include <memory>

#include "simkit/tools/ToolFailure.h"

namespace fs = std::filesystem;

namespace kestrow::simkit {

namespace {

std::string infoPlist(const BuildOptions& options) {
    std::unique_ptr<void, decltype(&plist_free)> root(plist_new_dict(), &plist_free);
    auto text = [&](const char* key, const std::string& value) {
        plist_dict_set_item(root.get(), key, plist_new_string(value.c_str()));
    };
    text("CFBundleIdentifier", options.bundleId);
    text("CFBundleDisplayName", options.name);
    text("CFBundleName", options.product());
    text("CFBundleExecutable", options.product());
    text("CFBundlePackageType", "APPL");
    text("CFBundleShortVersionString", "1.0");
    text("CFBundleVersion", "1");
    plist_t families = plist_new_array();
    for (int family : options.families)
        plist_array_append_item(families, plist_new_uint(static_cast<std::uint64_t>(family)));
    plist_dict_set_item(root.get(), "UIDeviceFamily", families);
    if (options.minimumOS) text("MinimumOSVersion", *options.minimumOS);
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    std::string written(xml ? xml : "", xml ? length : 0);
    plist_to_xml_free(xml);
    return written;
}

}  // namespace

fs::path writeApp(const BuildOptions& options, const fs::path& products,
                  const fs::path& executable) {
    const fs::path app = products / (options.product() + ".app");
    std::error_code error;
    fs::remove_all(app, error);
    if (!error) fs::create_directories(app, error);
    if (!error) fs::copy_file(executable, app / options.product(), error);
    if (!error) {
        std::ofstream out(app / "Info.plist", std::ios::binary);
        out << infoPlist(options);
        out.close();
        if (!out) error = std::make_error_code(std::errc::io_error);
    }
    if (error)
        throw ToolFailure(1, "Could not write the app " + app.string() + ": " + error.message());
    return app;
}

}  // namespace kestrow::simkit
