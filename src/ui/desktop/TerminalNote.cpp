/*
 * Builds the terminal note from two choices made by the same flag, where the hub's face is and
 * what to use instead of typing, then adds the Ctrl-C warning and the log's path.
 */
#include "ui/desktop/TerminalNote.h"

namespace kestrow {

std::string desktopTerminalNote(bool tray, const std::filesystem::path& logFile) {
    const std::string where =
        tray ? "Kestrow is running: its icon is in the system tray, and its panel drops down "
               "from it.\n"
             : "Kestrow is running in its window titled \"Kestrow\" (there is no system tray).\n";
    const std::string use = tray ? "the tray icon" : "the window";
    return where + "Typing here does nothing; use " + use +
           ". Ctrl-C here stops the hub and every stream.\nThe log is in " + logFile.string() +
           ".\n";
}

}  // namespace kestrow
