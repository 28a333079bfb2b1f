#include "app/Roles.h"

#include <cstdlib>

#include "platform/TerminationSignals.h"

namespace kestrow {

int runHub() {
    waitForTermination();
    return 0;
}

void showHubPanel() {}

void runHost(const std::string&) {
    waitForTermination();
    std::exit(0);
}

}  // namespace kestrow
