#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrow {

// The Developer folders that may hold the simulator tools, in the order they are
// tried: the Developer folder in use ($DEVELOPER_DIR until a check chose one), the folder the kit's
// selection link names
// (<configHome>/kestrow-simkit/xcode_select_link, as read, not resolved further),
// then the kit's own Developer folder among the resources. Ones that cannot be
// had are left out.
std::vector<std::filesystem::path> developerCandidates();

// Picks the first candidate with an executable usr/bin/simctl, makes it the
// Developer folder in use (every later tool run and child gets it as
// DEVELOPER_DIR; this process's environment is left as it is), and
// proves that the simulator tool answers. Returns nothing when all is well, else
// a text for the user that names the folder probed, or the kit's own folder when
// none has the tool. Only the first usable candidate is probed. Blocks up to
// the probe's 60 seconds; call it before other threads run tools.
std::optional<std::string> checkSetup();
std::optional<std::string> checkSetup(const std::vector<std::filesystem::path>& candidates);

}  // namespace kestrow
