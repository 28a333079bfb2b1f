#include "platform/ReplaceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/WriteAll.h"

namespace kestrow {

std::optional<std::string> replaceFile(const std::filesystem::path& file, std::string_view bytes,
                                       mode_t mode) {
    auto failure = [&](int error) {
        return "Could not write " + file.string() + ": " + std::strerror(error) + ".";
    };
    std::random_device random;
    std::filesystem::path temp = file;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(random());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return failure(errno);
    bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = written ? 0 : (errno ? errno : EIO);
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temp.c_str(), file.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temp.c_str());
        return failure(error);
    }
    return std::nullopt;
}

}  // namespace kestrow
