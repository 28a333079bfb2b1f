#pragma once

#include <filesystem>
#include <string>

namespace kestrow {

// The stored pairing code: the content of the pairing file when it normalises to
// eight code characters (the file is then left as it is, so a hand-edited file
// with spaces or lower case keeps working); otherwise a new code, written to the
// file with mode 600. Throws kestrow::Error ("PairingCode") when the folder cannot
// be created or the file cannot be written; nothing is written then.
std::string pairingCode();  // the file of processGlobals(), else defaultPairingFile()
std::string pairingCode(const std::filesystem::path& file);

}  // namespace kestrow
