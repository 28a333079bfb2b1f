#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace kestrow {

// The log file that standard output and error of the hub and of the streams it
// starts append to, kept to two files of bounded size: <name>.log and, moved
// aside, <name>.old.log.
class LogFile {
  public:
    static constexpr std::uintmax_t defaultLimit = 10'000'000;

    explicit LogFile(std::filesystem::path file, std::uintmax_t limit = defaultLimit);

    // Moves a previous log aside, replacing the older one; nothing when there is none.
    void rotate() const;
    // Standard output and error append to the log from now on. Returns a copy of
    // the previous standard output (closed on exec), or -1 when there was none.
    int redirectOutput() const;
    // Around each line: when standard output is the log and has passed the limit,
    // moves it aside and continues in a new one; when another process sharing the
    // log has moved it aside, continues in the new one too. Does nothing while
    // standard output is something else (a terminal, a pipe). Processes may call
    // it at once; a log is moved aside by one of them only. Not thread-safe: the
    // caller holds the lock of standard output.
    void keepBounded();

  private:
    std::filesystem::path file_;
    std::filesystem::path old_;
    std::uintmax_t limit_;
    bool wroteLog_ = false;  // standard output has been the log at some point
};

// Writes line to fd whole or not at all: when the file could take only part of
// it (a full disk, a size limit), that part is taken back, as long as nothing
// was appended after it meanwhile. Returns 0, or the system's error number when
// the line is not there.
int writeWholeLine(int fd, std::string_view line);

}  // namespace kestrow
