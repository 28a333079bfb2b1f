#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/LogFile.h"

namespace kestrow {

// Writes one log line to standard output: "HH:mm:ss.SSS", a space, "[name] " when
// KESTROW_NAME is set (even to an empty value), then the message unchanged.
// Callable from any thread; each line reaches the stream in one write, so lines of
// threads and of processes sharing the file never mix.
void log(std::string_view message);

// From now on, each line checks that the log file at `file` stays under `limit`
// bytes while standard output goes there (see LogFile::keepBounded). Called once
// at start-up, before any other thread logs.
void keepLogBounded(const std::filesystem::path& file,
                    std::uintmax_t limit = LogFile::defaultLimit);

// The line log() would write now, without the line feed.
std::string logLine(std::string_view message);

}  // namespace kestrow
