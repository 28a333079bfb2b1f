#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace kestrow::test {

DescriptorsTaken::DescriptorsTaken() {
    rlimit limit{};
    EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    savedLimit_ = limit.rlim_cur;
    const auto open = std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
    limit.rlim_cur = static_cast<rlim_t>(open) + 64;
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(fd);
}

DescriptorsTaken::~DescriptorsTaken() {
    for (int fd : taken_) ::close(fd);
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(savedLimit_);
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
}

}  // namespace kestrow::test
