#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrow::test {

// A fingerprint as the browser gateway prints it.
inline const std::string gatewayFingerprint =
    "0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9:0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:"
    "E8:F9";

// A stand-in for kestrow-web, written into the test's folder: on each start it
// reads the key from the pipe KESTROW_KEY_FD names and records one line in
// `record` ("<key as hex>|<KESTROW_NAME>|<KESTROW_KEY_FD>|<argument count>|<pid>"),
// prints `line` to its standard output, then exits with `exitStatus` or, without
// one, waits for the end of its input and exits 0 (in its own process, which keeps
// its name, so that runningStandInGateways finds it).
std::filesystem::path standInGateway(const std::filesystem::path& record, const std::string& line,
                                     std::optional<int> exitStatus = std::nullopt);

// What the stand-in recorded, one entry per start, its fields split.
struct GatewayStart {
    std::string key;
    std::string name;
    std::string keyDescriptor;
    int arguments = -1;
    pid_t pid = -1;
};
std::vector<GatewayStart> gatewayStarts(const std::filesystem::path& record);

// This process's children that run a stand-in gateway, zombies left out.
int runningStandInGateways();

}  // namespace kestrow::test
