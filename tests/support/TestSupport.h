#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow::test {

// The fresh folder of the running test (HOME is testRoot()/home, and so on).
std::filesystem::path testRoot();

// The build tree the test executable belongs to (bin/, libexec/kestrow/, tests/).
std::filesystem::path buildDir();

// A child process for tests that start the product's executables. The child gets
// this process's environment plus `environment` (NAME=VALUE). Destroying a Child
// that still runs kills and reaps it, so no test leaves a process behind.
class Child {
public:
    struct Options {
        std::vector<std::string> arguments = {};  // arguments[0] is the executable's path
        std::vector<std::string> environment = {};
        bool pipeInput = false;                       // standard input from a pipe we hold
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

private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::optional<int> status_;
};

// Polls condition every few milliseconds until it holds or limit runs out.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(10));

std::string readFile(const std::filesystem::path& file);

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
    bool shows(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
    std::filesystem::path file_;
    int saved_ = -1;
};

}  // namespace kestrow::test
