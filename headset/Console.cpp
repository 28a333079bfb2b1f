#include "headset/Console.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace kestrow::headset {

namespace {

void writeLine(int fd, std::string_view line) {
    std::string text(line);
    text += '\n';
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t result = ::write(fd, text.data() + written, text.size() - written);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return;  // nowhere to write to: nothing else to do about it
        written += static_cast<std::size_t>(result);
    }
}

}  // namespace

void say(std::string_view line) {
    writeLine(STDOUT_FILENO, line);
}
void warn(std::string_view line) {
    writeLine(STDERR_FILENO, line);
}

}  // namespace kestrow::headset
