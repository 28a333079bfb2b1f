#include "app/Usage.h"

#include "ui/TerminalFace.h"

namespace kestrow {

std::string usage() {
    return "Usage: kestrow [UDID]\n"
           "Streams the screens of device simulators to headsets on the local network.\n"
           "\n"
           "  kestrow          the hub: keeps the pairing code, announces itself, lists, boots\n"
           "                   and shuts down simulators for paired headsets and streams each\n"
           "                   opened one. With a display it shows an icon in the system tray\n"
           "                   and a panel (a window where there is no tray); otherwise it\n"
           "                   runs in the terminal. One hub runs per user: a second start\n"
           "                   shows the running one's panel or block again.\n"
           "  kestrow UDID     streams that one simulator (the hub starts these; started by\n"
           "                   hand it runs until stopped and logs to the terminal)\n"
           "  kestrow --help   this text (also -h)\n"
           "\n"
           "In a terminal the hub reads commands, one a line.\n" +
           std::string(TerminalFace::commands()) +
           "\n"
           "Environment:\n"
           "  KESTROW_FACE=terminal|desktop  the hub's face (default: the desktop where DISPLAY\n"
           "                                 or WAYLAND_DISPLAY is set)\n"
           "  KESTROW_ANNOUNCER=local|avahi  announce on this computer only, or through Avahi\n"
           "                                 (default: Avahi when its daemon answers)\n"
           "  KESTROW_ENCODER=NAME           the only libavcodec encoder to try (libx264, say)\n"
           "  DEVELOPER_DIR=FOLDER           the simulator kit's Developer folder to use\n"
           "  KESTROW_XCRUN=PROGRAM          the tool launcher instead of the kit's xcrun\n"
           "  KESTROW_SIMKIT_HOME=FOLDER     the kit's home, with its devices (default\n"
           "                                 $XDG_DATA_HOME/kestrow-simkit)\n"
           "\n"
           "Files: the log $XDG_STATE_HOME/kestrow/Kestrow.log, the pairing code\n"
           "$XDG_CONFIG_HOME/kestrow/pairing-code, the settings\n"
           "$XDG_CONFIG_HOME/kestrow/defaults.json. See kestrow(1).\n";
}

}  // namespace kestrow
