#pragma once

#include <filesystem>
#include <string>

namespace kestrow::test {

// A pseudo-terminal standing for the user's, whose screen the test reads: a
// child given its name as output writes to a terminal.
class PseudoTerminal {
  public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::filesystem::path& name() const { return name_; }
    // Everything shown so far.
    const std::string& screen();

  private:
    int master_;
    std::filesystem::path name_;
    std::string shown_;
};

}  // namespace kestrow::test
