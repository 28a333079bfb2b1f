#include <csignal>

#include <string>
#include <vector>

#include "headset/CommandLine.h"
#include "headset/Tool.h"

int main(int argc, char** argv) {
    // A closed connection or pipe is an error to report, not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Run in the background (`watch … &`), reading the terminal would stop the whole
    // tool; ignored, the read fails with EIO and typed input simply ends.
    std::signal(SIGTTIN, SIG_IGN);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    kestrow::headset::hideCode({argv + 1, argv + argc});
    return kestrow::headset::runTool(std::move(arguments));
}
