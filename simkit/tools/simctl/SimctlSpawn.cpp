#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "simkit/protocol/RuntimeProtocol.h"
#include "simkit/tools/DeviceLookup.h"
#include "simkit/tools/RuntimeClient.h"
#include "simkit/tools/ToolFailure.h"
#include "simkit/tools/simctl/Simctl.h"

extern char** environ;

namespace kestrow::simkit::simctl {

namespace {

constexpr const char* kChildPrefix = "SIMCTL_CHILD_";
const char* kDevicePrograms[] = {"launchctl", "notifyutil"};

// The caller's environment, with the device's services address and UDID, and
// SIMCTL_CHILD_<NAME> passed on as <NAME>.
std::vector<std::string> programEnvironment(const DeviceSet::Entry& device) {
    std::map<std::string, std::string> variables;
    std::vector<std::pair<std::string, std::string>> forwarded;
    for (char** entry = environ; *entry; ++entry) {
        std::string item(*entry);
        auto equals = item.find('=');
        if (equals == std::string::npos) continue;
        std::string name = item.substr(0, equals);
        std::string value = item.substr(equals + 1);
        if (name.starts_with(kChildPrefix) && name.size() > std::strlen(kChildPrefix)) {
            forwarded.emplace_back(name.substr(std::strlen(kChildPrefix)), value);
        }
        variables[name] = value;
    }
    for (auto& [name, value] : forwarded) variables[name] = value;
    variables[kServicesVariable] = device.folder.socket().string();
    variables[kUdidVariable] = device.folder.udid();
    std::vector<std::string> environment;
    for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
    return environment;
}

[[noreturn]] void noProgram(const std::string& program, int error) {
    throw ToolFailure(
        error & 0xFF,
        "An error was encountered processing the command (domain=NSPOSIXErrorDomain, code=" +
            std::to_string(error) + "):\nThe operation couldn’t be completed. " +
            std::strerror(error) + "\n" + program);
}

}  // namespace

int spawn(const DeviceSet& set, const Arguments& arguments) {
    if (arguments.size() < 2 || arguments[0].starts_with("-")) {
        usage(
            "usage: simctl spawn <device> <program> [arguments]\n"
            "\tThe device's own programs: launchctl, notifyutil. A program given by its path runs "
            "with\n"
            "\t" +
            std::string(kServicesVariable) + " (the device's services) and " + kUdidVariable +
            " in its environment; SIMCTL_CHILD_<NAME> is passed on as <NAME>.\n");
    }
    auto device = requireDevice(set, arguments[0]);
    requireBooted(device, "lookup");
    const std::string& program = arguments[1];
    if (program.find('/') == std::string::npos) {
        if (std::find(std::begin(kDevicePrograms), std::end(kDevicePrograms), program) ==
            std::end(kDevicePrograms)) {
            noProgram(program, ENOENT);
        }
        std::vector<std::string> command(arguments.begin() + 1, arguments.end());
        return relay(RuntimeClient(device.folder).run(command));
    }
    auto environment = programEnvironment(device);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv(arguments.begin() + 1, arguments.end());
    std::vector<char*> args;
    for (auto& argument : argv) args.push_back(argument.data());
    args.push_back(nullptr);
    std::fflush(stdout);
    ::execve(program.c_str(), args.data(), envp.data());
    noProgram(program, errno);
}

}  // namespace kestrow::simkit::simctl
