#include "app/Roles.h"

#include "kit/SimBridge.h"
#include "streaming/HostStartup.h"
#include "ui/FaceChoice.h"
#include "ui/HubRole.h"
#include "ui/desktop/DesktopRole.h"

namespace kestrow {

int runHub(int terminal) {
    if (chosenFace() == Face::desktop) {
        if (auto status = runDesktopRole(terminal)) return *status;
    }
    return runHubRole(terminal);
}

void showHubPanel() {
    showHubFace();
    showDesktopPanel();
}

void runHost(const std::string& udid) {
    // The stand-in kit's simulators; a bridge to another kind goes here.
    runStreamingHost(udid, [](const std::string& requested) -> std::unique_ptr<HostBridge> {
        return std::make_unique<SimBridge>(requested);
    });
}

}  // namespace kestrow
