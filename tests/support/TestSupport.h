#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow::test {

// A simulator identifier for tests that need one but no simulator.
inline const std::string kUdid = "5B1E4C1A-37A2-4F5E-9C11-0A3D2C9B8E71";

// The fresh folder of the running test (HOME is testRoot()/home, and so on).
std::filesystem::path testRoot();

// The build tree the test executable belongs to (bin/, libexec/kestrow/, tests/).
std::filesystem::path buildDir();
// Its kestrow executable.
std::filesystem::path kestrowProgram();

// A child process for tests that start the product's executables. The child gets
// this process's environment plus `environment` (NAME=VALUE, each in the place of
// an inherited variable of that name). Destroying a Child
// that still runs kills and reaps it, so no test leaves a process behind.
class Child {
  public:
    struct Options {
        std::vector<std::string> arguments = {};  // arguments[0] is the executable's path
        std::vector<std::string> environment = {};
        bool pipeInput = false;                            // standard input from a pipe we hold
        std::optional<std::filesystem::path> output = {};  // standard output and error, appended
    };

    explicit Child(const Options& options);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // Writes to the child's standard input (pipeInput); false when it cannot.
    bool write(std::string_view bytes);
    void closeInput();

    // The exit status (or 128 + signal), or nothing when it has not ended in time.
    std::optional<int> wait(std::chrono::milliseconds limit);
    // Whether it ended by a signal (rather than exiting with 128 + signal).
    bool signalled() const { return signalled_; }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::optional<int> status_;
    bool signalled_ = false;
};

// Polls condition every few milliseconds until it holds or limit runs out. The
// default leaves room for a sanitizer build on a busy machine: waits end as soon as
// the condition holds, so only a failing test waits it out.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(60));

std::string readFile(const std::filesystem::path& file);

// One line of the process table.
struct ProcessEntry {
    pid_t pid = 0;
    std::string name;  // the command name the kernel keeps (at most 15 bytes)
    char state = 0;    // 'Z' for a zombie nobody reaped yet
    pid_t parent = 0;
};
// Every process of the machine, read from /proc; processes that end meanwhile are left out.
std::vector<ProcessEntry> processes();
// The state letter of one process ('T' when stopped, 'Z' for a zombie), 0 once it is reaped.
char processState(pid_t pid);

// A tracer that attaches to a process and then stops, as a suspended debugger
// does: while it holds the process, that process outlives even SIGKILL. Its end
// lets the process go. Needs strace.
class StoppedTracer {
  public:
    static bool available();
    explicit StoppedTracer(pid_t pid);
    // Whether it attached and stopped within the usual limit.
    bool holds() const { return holds_; }

  private:
    std::optional<Child> tracer_;
    bool holds_ = false;
};

// Writes an executable /bin/sh script with the given body (no "#!" line needed).
void writeScript(const std::filesystem::path& file, const std::string& body);

// A script for the product to run (a fake posture agent, say) that notes its
// process id before its body runs, so a test can tell that it started and wait
// until it ended and was reaped.
class NotingScript {
  public:
    NotingScript(std::filesystem::path program, const std::string& body);

    const std::filesystem::path& program() const { return program_; }
    // The process id, once the script has noted it.
    std::optional<pid_t> pid() const;
    bool started(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Whether, within the usual limit, it ended and its parent collected its exit.
    bool reaped() const;

  private:
    std::filesystem::path program_;
    std::filesystem::path pidFile_;
};

// Sends this process's standard output to a file while it lives, so that a test can
// wait for a line that another thread logs (gtest's capture can only be read once,
// at its end). The previous standard output comes back on destruction.
class StandardOutputFile {
  public:
    StandardOutputFile();
    ~StandardOutputFile();
    StandardOutputFile(const StandardOutputFile&) = delete;
    StandardOutputFile& operator=(const StandardOutputFile&) = delete;

    std::string text() const { return readFile(file_); }
    // Whether text appears within the limit.
    bool shows(std::string_view text,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  private:
    std::filesystem::path file_;
    int saved_ = -1;
};

// Takes every descriptor this process has left while it lives (its soft limit is
// lowered to a few above those open now, and the rest filled), so that the next
// accept fails for want of one; gives them back and restores the limit when it
// goes. Make what the test itself needs meanwhile before it.
class DescriptorsTaken {
  public:
    DescriptorsTaken();
    ~DescriptorsTaken();
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

  private:
    std::vector<int> taken_;
    std::uint64_t savedLimit_ = 0;
};

}  // namespace kestrow::test
