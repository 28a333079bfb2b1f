#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace kestrow::test {

// The `kestrow` hub as a user runs it, with the test's fresh kit, whose standard
// input the test types into. In a session of its own (setsid execs it, keeping
// the process id), so that the test's terminal is not its controlling one. Output
// goes to a file, or to the terminal given; environment adds to the test's. Stopped
// (SIGTERM) when it goes.
class RunningHub {
  public:
    explicit RunningHub(std::optional<std::filesystem::path> output = std::nullopt,
                        std::vector<std::string> environment = {});
    ~RunningHub();
    RunningHub(const RunningHub&) = delete;
    RunningHub& operator=(const RunningHub&) = delete;

    // Where the hub keeps its pairing code.
    static std::filesystem::path codeFile();

    pid_t pid() const { return process_.pid(); }
    void type(const std::string& line) { process_.write(line + "\n"); }
    std::string terminal() const { return readFile(face_); }
    std::optional<int> wait(std::chrono::milliseconds limit) { return process_.wait(limit); }

    // Up once its face shows the pairing code and its service is registered.
    bool ready();
    std::string code() const;

  private:
    std::filesystem::path face_;
    Child process_;
};

// Shuts every device of the test's kit down when it goes.
struct KitCleanup {
    ~KitCleanup();
};

}  // namespace kestrow::test
