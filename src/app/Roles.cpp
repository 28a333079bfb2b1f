#include "app/Roles.h"

#include "platform/TerminationSignals.h"
#include "streaming/HostStartup.h"

namespace kestrow {

int runHub() {
    waitForTermination();
    return 0;
}

void showHubPanel() {}

void runHost(const std::string& udid) { runStreamingHost(udid); }

}  // namespace kestrow
