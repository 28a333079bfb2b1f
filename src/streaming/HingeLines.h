#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

// Splits the posture agent's output into lines and reads the hinge angles in them.
// Bytes after the last line feed wait in the parser for the rest of their line.
class HingeLines {
public:
    // The angles of every "hinge <number>" line completed by bytes, in order;
    // other lines are ignored.
    std::vector<float> feed(std::string_view bytes);

private:
    std::string buffer_;
};

}  // namespace kestrow
