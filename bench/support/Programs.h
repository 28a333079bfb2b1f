#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestrow::bench {

// The product's executables in the build tree this benchmark belongs to.
std::filesystem::path kestrowExecutable();  // bin/kestrow
std::filesystem::path kitTool();            // libexec/kestrow/xcrun, the stand-in kit's

// Runs the kit's xcrun with these arguments ("simctl", "boot", UDID), its output
// discarded and `input` on its standard input. Throws std::runtime_error when it
// fails.
void runKitTool(const std::vector<std::string>& arguments, const std::string& input = "");

// A program the benchmark runs beside itself, with this process's environment plus
// `environment`, standard input from a pipe this object holds, and standard output
// and error appended to `log`. Destroying it closes that pipe (the product's
// streaming process ends then), waits up to 20 seconds for the program to end and
// kills it after that, so no run leaves a process behind.
class Program {
  public:
    Program(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
            const std::vector<std::pair<std::string, std::string>>& environment,
            const std::filesystem::path& log);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    // Asks it to stop (SIGTERM), as Ctrl-C or a logout would.
    void terminate();
    // Whether it still runs (it is not reaped before the object goes).
    bool running() const;

  private:
    pid_t pid_ = -1;
    int input_ = -1;
};

// Waits for the condition, checking every `every`, for at most `limit`; whether it held.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds every = std::chrono::milliseconds(10));

}  // namespace kestrow::bench
