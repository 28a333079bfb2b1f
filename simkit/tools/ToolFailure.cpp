#include "simkit/tools/ToolFailure.h"

#include <signal.h>

#include <cstdio>

namespace kestrow::simkit {

int runTool(const char* name, const std::function<int()>& body) {
    ::signal(SIGPIPE, SIG_IGN);
    try {
        return body();
    } catch (const ToolFailure& failure) {
        std::string text = failure.what();
        if (!text.empty() && text.back() != '\n') text += '\n';
        std::fputs(text.c_str(), stderr);
        return failure.status();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", name, failure.what());
        return 1;
    }
}

void simError(int code, const std::string& text) {
    throw ToolFailure(code & 0xFF,
                      "An error was encountered processing the command "
                      "(domain=com.apple.CoreSimulator.SimError, code=" +
                          std::to_string(code) + "):\n" + text);
}

}  // namespace kestrow::simkit
