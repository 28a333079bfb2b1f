#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "support/TestSupport.h"

namespace kestrow::test {

StandardOutputFile::StandardOutputFile() : file_(testRoot() / "stdout.txt") {
    std::fflush(stdout);
    const int file =
        ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (file < 0) throw std::runtime_error("cannot create " + file_.string());
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
}

StandardOutputFile::~StandardOutputFile() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
}

bool StandardOutputFile::shows(std::string_view text, std::chrono::milliseconds limit) const {
    return eventually([&] { return this->text().find(text) != std::string::npos; }, limit);
}

}  // namespace kestrow::test
