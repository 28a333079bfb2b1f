#pragma once

#include <string>
#include <string_view>

namespace kestrow {

// Writes one log line to standard output: "HH:mm:ss.SSS", a space, "[name] " when
// KESTROW_NAME is set (even to an empty value), then the message unchanged.
// Callable from any thread; each line reaches the stream in one write, so lines of
// threads and of processes sharing the file never mix.
void log(std::string_view message);

// The line log() would write now, without the line feed.
std::string logLine(std::string_view message);

}  // namespace kestrow
