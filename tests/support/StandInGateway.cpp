#include "support/StandInGateway.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/TestSupport.h"

namespace kestrow::test {

std::filesystem::path standInGateway(const std::filesystem::path& record, const std::string& line,
                                     std::optional<int> exitStatus) {
    static int made = 0;
    const auto program = testRoot() / ("kestrow-web-" + std::to_string(++made));
    std::ofstream(program) << "#!/bin/sh\n"
                           << "key=$(eval \"od -An -v -tx1 <&$KESTROW_KEY_FD\" | tr -d ' \\n')\n"
                           << "echo \"$key|$KESTROW_NAME|$KESTROW_KEY_FD|$#|$$\" >> '"
                           << record.string() << "'\n"
                           << "echo '" << line << "'\n"
                           << (exitStatus ? "exit " + std::to_string(*exitStatus) + "\n"
                                          : "cat >/dev/null\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
}

std::vector<GatewayStart> gatewayStarts(const std::filesystem::path& record) {
    std::vector<GatewayStart> starts;
    std::istringstream text(readFile(record));
    for (std::string line; std::getline(text, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '|');) fields.push_back(field);
        if (fields.size() != 5) continue;
        starts.push_back({.key = fields[0],
                          .name = fields[1],
                          .keyDescriptor = fields[2],
                          .arguments = std::stoi(fields[3]),
                          .pid = std::stoi(fields[4])});
    }
    return starts;
}

int runningStandInGateways() {
    int count = 0;
    for (const auto& process : processes()) {
        if (process.parent == ::getpid() && process.name.starts_with("kestrow-web") &&
            process.state != 'Z')
            ++count;
    }
    return count;
}

}  // namespace kestrow::test
