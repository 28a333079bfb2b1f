#pragma once

#include <filesystem>

namespace kestrow {

// Creates an empty file of this user's own (mode 0600) at a name that must not
// exist yet, never through a link someone planted there: for a file another
// program is then asked to write. Returns 0, or the errno of the failure.
int createNewFile(const std::filesystem::path& file);

}  // namespace kestrow
