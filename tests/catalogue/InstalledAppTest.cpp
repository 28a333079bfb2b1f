#include <gtest/gtest.h>

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "catalogue/InstalledApp.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::kUdid;

enum class Format { xml, binary };

std::string serialize(plist_t root, Format format) {
    char* data = nullptr;
    std::uint32_t length = 0;
    format == Format::xml ? plist_to_xml(root, &data, &length) : plist_to_bin(root, &data, &length);
    std::string bytes(data, length);
    format == Format::xml ? plist_to_xml_free(data) : plist_to_bin_free(data);
    return bytes;
}

// An Info.plist dictionary under construction; owns its libplist tree.
class Info {
  public:
    Info() : root_(plist_new_dict()) {}
    ~Info() { plist_free(root_); }
    Info(const Info&) = delete;
    Info& operator=(const Info&) = delete;

    Info& text(const char* key, const std::string& value) {
        return set(key, plist_new_string(value.c_str()));
    }
    Info& integers(const char* key, std::initializer_list<std::uint64_t> values) {
        plist_t array = plist_new_array();
        for (auto value : values) plist_array_append_item(array, plist_new_uint(value));
        return set(key, array);
    }
    Info& set(const char* key, plist_t value) {
        plist_dict_set_item(root_, key, value);
        return *this;
    }

    std::string bytes(Format format) const { return serialize(root_, format); }

  private:
    plist_t root_;
};

Info& app(Info&& info, const std::string& bundleID, const std::string& executable = "MyApp") {
    return info.text("CFBundleIdentifier", bundleID).text("CFBundleExecutable", executable);
}

void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A bundle with the Info.plist bytes and, unless told otherwise, its executable.
fs::path bundle(const fs::path& container, const std::string& name, const std::string& infoBytes,
                const std::string& executable = "MyApp") {
    fs::path url = container / name;
    write(url / "Info.plist", infoBytes);
    if (!executable.empty()) write(url / executable, "#!/bin/sh\n");
    return url;
}

fs::path container(const std::string& name) {
    return appContainersFolder(kUdid) / name;
}

void setModificationTime(const fs::path& folder, std::time_t seconds, long nanoseconds) {
    timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

SimDevice device(const std::string& os, const std::string& model = "iPhone-16-Pro") {
    SimDevice device;
    device.id = "A";
    device.name = "Sim";
    device.os = os;
    device.model = model;
    device.state = "Booted";
    return device;
}

TEST(InstalledApp, ReadsTheBundleInEitherFormat) {
    for (Format format : {Format::xml, Format::binary}) {
        fs::path folder = container(format == Format::xml ? "xml" : "binary");
        fs::path url = bundle(folder, "MyApp.app",
                              app(Info(), "com.example.app")
                                  .text("CFBundleDisplayName", "My App")
                                  .text("CFBundleName", "MyApp")
                                  .text("MinimumOSVersion", "17.0")
                                  .integers("UIDeviceFamily", {1, 2})
                                  .bytes(format));
        setModificationTime(folder, 1'700'000'000, 123'456'789);

        auto read = InstalledApp::read(url);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->bundleID, "com.example.app");
        EXPECT_EQ(read->name, "My App");
        EXPECT_EQ(read->url, url);
        EXPECT_EQ(read->date,
                  std::chrono::system_clock::time_point(1'700'000'000s + 123'456'789ns));
        EXPECT_EQ(read->minimumOS, "17.0");
        EXPECT_EQ(read->families, (std::vector<int>{1, 2}));
    }
}

TEST(InstalledApp, NameAndDefaults) {
    struct Case {
        std::string what;
        std::function<void(Info&)> keys;
        std::string name, minimumOS;
        std::vector<int> families;
    };
    const std::vector<Case> cases = {
        {"bundle name without display name",
         [](Info& i) { i.text("CFBundleName", "Bundle"); },
         "Bundle",
         "0",
         {1}},
        {"display name that is not text",
         [](Info& i) {
             i.set("CFBundleDisplayName", plist_new_uint(5)).text("CFBundleName", "Bundle");
         },
         "Bundle",
         "0",
         {1}},
        {"neither name", [](Info&) {}, "com.example.app", "0", {1}},
        {"minimum that is not text",
         [](Info& i) { i.set("MinimumOSVersion", plist_new_real(17.0)); },
         "com.example.app",
         "0",
         {1}},
        {"iPad only",
         [](Info& i) { i.integers("UIDeviceFamily", {2}); },
         "com.example.app",
         "0",
         {2}},
        {"empty family list",
         [](Info& i) { i.integers("UIDeviceFamily", {}); },
         "com.example.app",
         "0",
         {}},
        {"family that is not a list",
         [](Info& i) { i.text("UIDeviceFamily", "2"); },
         "com.example.app",
         "0",
         {1}},
        {"list with a non-integer",
         [](Info& i) {
             plist_t array = plist_new_array();
             plist_array_append_item(array, plist_new_uint(2));
             plist_array_append_item(array, plist_new_string("1"));
             i.set("UIDeviceFamily", array);
         },
         "com.example.app",
         "0",
         {1}},
    };
    for (const auto& c : cases) {
        Info info;
        info.text("CFBundleIdentifier", "com.example.app").text("CFBundleExecutable", "MyApp");
        c.keys(info);
        auto read =
            InstalledApp::read(bundle(container("c"), "MyApp.app", info.bytes(Format::binary)));
        ASSERT_TRUE(read) << c.what;
        EXPECT_EQ(read->name, c.name) << c.what;
        EXPECT_EQ(read->minimumOS, c.minimumOS) << c.what;
        EXPECT_EQ(read->families, c.families) << c.what;
    }
}

TEST(InstalledApp, BundlesThatDoNotQualify) {
    fs::path folder = container("c");
    write(folder / "outside", "#!/bin/sh\n");
    std::string good = app(Info(), "com.example.app").bytes(Format::binary);
    struct Case {
        std::string what;
        std::string info;
        std::string executable = "MyApp";
    };
    plist_t array = plist_new_array();
    std::string arrayPlist = serialize(array, Format::xml);
    plist_free(array);
    const std::vector<Case> cases = {
        {"a UI-test runner", app(Info(), "com.example.appUITests.xctrunner").bytes(Format::xml)},
        {"executable missing from the bundle", good, ""},
        {"executable outside the bundle",
         app(Info(), "com.example.app", "../outside").bytes(Format::xml), ""},
        {"no identifier", Info().text("CFBundleExecutable", "MyApp").bytes(Format::xml)},
        {"identifier that is not text", Info()
                                            .set("CFBundleIdentifier", plist_new_uint(1))
                                            .text("CFBundleExecutable", "MyApp")
                                            .bytes(Format::xml)},
        {"no executable key",
         Info().text("CFBundleIdentifier", "com.example.app").bytes(Format::binary)},
        {"truncated binary", good.substr(0, good.size() / 2)},
        {"not a property list", "hello, world"},
        {"an array, not a dictionary", arrayPlist},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder / "MyApp.app");
        EXPECT_EQ(InstalledApp::read(bundle(folder, "MyApp.app", c.info, c.executable)),
                  std::nullopt)
            << c.what;
    }
    fs::create_directories(folder / "Bare.app");
    EXPECT_EQ(InstalledApp::read(folder / "Bare.app"), std::nullopt) << "no Info.plist";
    fs::create_directories(folder / "Pipe.app");
    ASSERT_EQ(::mkfifo((folder / "Pipe.app" / "Info.plist").c_str(), 0600), 0);
    EXPECT_EQ(InstalledApp::read(folder / "Pipe.app"), std::nullopt)
        << "Info.plist that is no file";
    EXPECT_EQ(InstalledApp::read(folder / "Gone.app"), std::nullopt) << "no bundle";
}

std::vector<std::string> bundleIDs(const std::vector<InstalledApp>& apps) {
    std::vector<std::string> ids;
    for (const auto& one : apps) ids.push_back(one.bundleID);
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(InstalledApp, ListsTheAppsOfEveryContainer) {
    bundle(container("1"), "MyApp.app", app(Info(), "com.example.my").bytes(Format::binary));
    bundle(container("1"), "MyAppUITests-Runner.app",
           app(Info(), "com.example.myUITests.xctrunner").bytes(Format::binary));
    bundle(container("2"), "Other.app", app(Info(), "com.example.other").bytes(Format::xml));
    bundle(container("2"), "Broken.app", app(Info(), "com.example.broken").bytes(Format::xml), "");
    bundle(container("2"), "Thing.appx", app(Info(), "com.example.appx").bytes(Format::xml));
    bundle(container("2"), "Upper.APP", app(Info(), "com.example.upper").bytes(Format::xml));
    write(container("2") / "notes.txt", "not a bundle");
    write(appContainersFolder(kUdid) / "stray-file.app", "a file where a container belongs");

    EXPECT_EQ(bundleIDs(installedApps(kUdid)),
              (std::vector<std::string>{"com.example.my", "com.example.other"}));
}

TEST(InstalledApp, NothingToListIsEmpty) {
    EXPECT_TRUE(installedApps(kUdid).empty()) << "no data folder";
    fs::create_directories(appContainersFolder(kUdid));
    EXPECT_TRUE(installedApps(kUdid).empty()) << "no container";

    // An identifier that would lead out of the device set lists nothing, even
    // where the folder it leads to holds apps.
    fs::path outside =
        test::testRoot() / "simkit" / "data" / "Containers" / "Bundle" / "Application";
    bundle(outside / "1", "MyApp.app", app(Info(), "com.example.my").bytes(Format::binary));
    ASSERT_EQ(appContainersFolder(".."), test::testRoot() / "simkit" / "Devices" / ".." / "data" /
                                             "Containers" / "Bundle" / "Application");
    for (const std::string udid : {"..", ".", "", "a/../.."})
        EXPECT_TRUE(installedApps(udid).empty()) << udid;
}

TEST(InstalledApp, ReasonNot) {
    auto make = [](const std::string& minimumOS, std::vector<int> families) {
        return InstalledApp{"com.example.app",  "MyApp", "/x/MyApp.app", {}, minimumOS,
                            std::move(families)};
    };
    struct Case {
        InstalledApp app;
        SimDevice device;
        std::optional<std::string> reason;
    };
    const std::vector<Case> cases = {
        {make("0", {1}), device("iOS 18.2"), std::nullopt},
        {make("0", {1, 2}), device("watchOS 11.2", "Apple-Watch-Series-10-46mm"),
         "MyApp is an iPhone or iPad app."},
        {make("0", {1}), device("tvOS 18.0"), "MyApp is an iPhone or iPad app."},
        {make("18.4", {1}), device("iOS 18.2"), "MyApp needs iOS 18.4, and this has 18.2."},
        {make("18.10", {1}), device("iOS 18.9"), "MyApp needs iOS 18.10, and this has 18.9."},
        {make("18.2", {1}), device("iOS 18.10"), std::nullopt},
        {make("18.2", {1}), device("iOS 18.2"), std::nullopt},
        {make("0", {2}), device("iOS 18.2"), "MyApp is only for iPad."},
        {make("0", {2}), device("iOS 18.2", "iPad-Pro-13-inch-M4"), std::nullopt},
        {make("0", {1, 2}), device("iOS 18.2"), std::nullopt},
        {make("0", {1}), device("iOS 18.2", "iPad-Air-11-inch-M2"), std::nullopt},
        {make("19.0", {2}), device("iOS 18.2"),
         "MyApp needs iOS 19.0, and this has 18.2."},  // version first
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.app.reasonNot(c.device), c.reason)
            << c.device.os << " " << c.device.model << " " << c.app.minimumOS;
    }
}

}  // namespace
}  // namespace kestrow
