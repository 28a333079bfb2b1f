#include <csignal>

#include "headset/Tool.h"

int main(int argc, char** argv) {
    // A closed connection or pipe is an error to report, not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    return kestrow::headset::runTool({argv + 1, argv + argc});
}
