#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace kestrow {

struct Replacement {
    mode_t mode = 0600;  // the new file's permissions, whatever the umask
    // Flushed to the disk before it replaces the old file (and the folder's entry
    // after, where the folder lets itself be flushed): for settings and secrets,
    // not for files rewritten many times a second.
    bool durable = true;
};

// Puts bytes at `file` all at once: they are written to a new file beside it
// (a fresh name, created new and never through a link), then renamed over it, so
// a reader sees the old content or the new one, never a part. A link at `file`
// is replaced, not followed. Returns 0, or the errno of the step that failed;
// nothing is left beside the file then, and the file is as it was.
int replaceFile(const std::filesystem::path& file, std::string_view bytes, Replacement how = {});

}  // namespace kestrow
