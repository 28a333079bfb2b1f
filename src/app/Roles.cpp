#include "app/Roles.h"

#include "streaming/HostStartup.h"
#include "ui/HubRole.h"

namespace kestrow {

int runHub(int terminal) { return runHubRole(terminal); }

void showHubPanel() { showHubFace(); }

void runHost(const std::string& udid) { runStreamingHost(udid); }

}  // namespace kestrow
