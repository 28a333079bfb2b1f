#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

// Splits the posture agent's output into lines and reads the hinge angles in them.
// Bytes after the last line feed wait in the parser for the rest of their line,
// up to `longestLine` of them: a longer line is no hinge line, and it is dropped
// whole, up to its line feed, rather than held or read in parts.
class HingeLines {
  public:
    static constexpr std::size_t longestLine = 256;  // without its line feed

    // The angles of every "hinge <number>" line completed by bytes, in order;
    // other lines are ignored.
    std::vector<float> feed(std::string_view bytes);

  private:
    std::string buffer_;
    bool skipping_ = false;  // in a line past the longest
};

}  // namespace kestrow
