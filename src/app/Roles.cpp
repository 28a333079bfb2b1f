#include "app/Roles.h"

#include "streaming/HostStartup.h"
#include "ui/FaceChoice.h"
#include "ui/HubRole.h"
#include "ui/desktop/DesktopRole.h"

namespace kestrow {

int runHub(int terminal) {
    if (chosenFace() == Face::desktop) {
        if (auto status = runDesktopRole()) return *status;
    }
    return runHubRole(terminal);
}

void showHubPanel() {
    showHubFace();
    showDesktopPanel();
}

void runHost(const std::string& udid) {
    runStreamingHost(udid);
}

}  // namespace kestrow
