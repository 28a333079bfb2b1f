#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace kestrow::simkit {

// A tool's failure: the text goes to standard error, the status is the tool's exit status.
class ToolFailure : public std::runtime_error {
  public:
    ToolFailure(int status, const std::string& text) : std::runtime_error(text), status_(status) {}
    int status() const { return status_; }

  private:
    int status_;
};

// Runs a tool's body: its result is the exit status; a ToolFailure or any other
// exception becomes a message on standard error and a non-zero status.
int runTool(const char* name, const std::function<int()>& body);

// The error the simulator service reports, with its domain and code: the status is
// the code's low byte, as the real tools exit.
[[noreturn]] void simError(int code, const std::string& text);

}  // namespace kestrow::simkit
