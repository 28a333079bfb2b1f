#include "streaming/Display.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/Log.h"
#include "app/Xcrun.h"
#include "platform/Places.h"

namespace fs = std::filesystem;

namespace kestrow {

namespace {

constexpr double kAssumedPixelsPerInch = 460;

// The listing's file must be ours: in a shared temporary folder someone else may
// have put a file or a link under its name first, and the tool would write through it.
bool claim(const fs::path& file) {
    ::unlink(file.c_str());  // a leftover of ours, or a link (sticky folders keep others' files)
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::vector<double> numbers(const nlohmann::json& value) {
    if (!value.is_array()) throw std::runtime_error("a size is not a list of numbers");
    std::vector<double> list;
    for (const auto& item : value) list.push_back(item.get<double>());
    return list;
}

Display decode(const nlohmann::json& item) {
    Display display;
    display.displayId = item.at("displayId").get<std::uint32_t>();
    display.nativeSize = numbers(item.at("nativeSize"));
    display.physicalSize = numbers(item.at("physicalSize"));
    if (auto active = item.find("active"); active != item.end() && !active->is_null()) display.active = active->get<bool>();
    const auto& type = item.at("type");
    if (!type.is_object()) throw std::runtime_error("\"type\" is not an object");
    for (const auto& [key, ignored] : type.items()) display.type.insert(key);
    return display;
}

}  // namespace

Display::Display(std::pair<double, double> size)
    : displayId(1),
      nativeSize{size.first, size.second},
      physicalSize{size.first / kAssumedPixelsPerInch, size.second / kAssumedPixelsPerInch},
      type{"integrated"} {}

std::vector<Display> Display::all(const std::string& udid) {
    fs::path file = places::tempDir() / ("kestrow-" + udid + "-" + std::to_string(::getpid()) + ".json");
    struct Removal {
        fs::path file;
        ~Removal() { ::unlink(file.c_str()); }
    } removal{file};
    if (!claim(file)) {
        log("devicectl: could not create " + file.string() + ": " + std::strerror(errno));
        return {};
    }
    auto result = xcrun("devicectl", {"device", "info", "displays", "--device", udid, "--json-output", file.string()});
    if (result.error) {
        log("devicectl: " + *result.error);
        return {};
    }
    std::vector<Display> displays;
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("could not read " + file.string());
        auto answer = nlohmann::json::parse(in);
        for (const auto& item : answer.at("result").at("displays")) displays.push_back(decode(item));
    } catch (const std::exception& failure) {
        log(std::string("devicectl: unexpected output, ") + failure.what());
        return {};
    }
    std::erase_if(displays, [](const Display& display) {
        return !display.type.contains("integrated") || display.nativeSize.size() != 2 || display.physicalSize.size() != 2;
    });
    return displays;
}

}  // namespace kestrow
