#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// Replaces file with bytes in one step: a new file beside it, written, synced and
// renamed over the old one, so that a reader sees either the old or the new
// content, never a part. The folder must exist. Returns nothing on success, else
// a sentence that says what failed (the old file then stays as it was and no
// temporary file is left behind).
std::optional<std::string> replaceFile(const std::filesystem::path& file, std::string_view bytes,
                                       mode_t mode);

}  // namespace kestrow
