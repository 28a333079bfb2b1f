#pragma once

#include <filesystem>
#include <string>

namespace kestrow {

// What the hub with its desktop face says on the terminal it was started from,
// which shows nothing more after it (the log goes to its file): where the face
// is, that typing there does nothing, and where the log is.
std::string desktopTerminalNote(bool tray, const std::filesystem::path& logFile);

}  // namespace kestrow
