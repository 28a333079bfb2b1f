#include "VirtualDisplay.h"

#include <signal.h>

namespace kestrow::test {

using namespace std::chrono_literals;

VirtualDisplay::VirtualDisplay(const std::string& screen)
    : server_({.arguments = {"/usr/bin/Xvfb", "-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", screen},
               .output = testRoot() / "xvfb.out"}) {
    const auto output = testRoot() / "xvfb.out";
    eventually([&] {
        std::string text = readFile(output);
        if (auto end = text.find('\n'); end != std::string::npos) name_ = ":" + text.substr(0, end);
        return !name_.empty();
    });
}

VirtualDisplay::~VirtualDisplay() {
    ::kill(server_.pid(), SIGTERM);
    server_.wait(10s);
}

std::optional<int> VirtualDisplay::window(const std::string& title, const std::string& action) const {
    Child tool({.arguments = {(buildDir() / "tests" / "x-window").string(), name_, title, action}});
    return tool.wait(30s);
}

}  // namespace kestrow::test
