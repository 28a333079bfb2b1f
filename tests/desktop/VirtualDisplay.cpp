#include "VirtualDisplay.h"

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace kestrow::test {

using namespace std::chrono_literals;

VirtualDisplay::VirtualDisplay(const std::string& screen)
    : server_({.arguments = {"/usr/bin/Xvfb", "-displayfd", "1", "-noreset", "-nolisten", "tcp",
                             "-screen", "0", screen},
               .output = testRoot() / "xvfb.out"}) {
    const auto output = testRoot() / "xvfb.out";
    // The number comes on a line of its own; the server's warnings share the file
    // (another server starting at the same moment makes it warn about a socket).
    eventually([&] {
        std::istringstream text(readFile(output));
        for (std::string line; std::getline(text, line) && !text.eof();) {
            if (!line.empty() && std::all_of(line.begin(), line.end(),
                                             [](unsigned char c) { return std::isdigit(c); })) {
                name_ = ":" + line;
            }
        }
        return !name_.empty();
    });
}

VirtualDisplay::~VirtualDisplay() {
    ::kill(server_.pid(), SIGTERM);
    server_.wait(10s);
}

std::optional<int> VirtualDisplay::window(const std::string& title,
                                          const std::string& action) const {
    Child tool({.arguments = {(buildDir() / "tests" / "x-window").string(), name_, title, action}});
    return tool.wait(30s);
}

}  // namespace kestrow::test
