#include "simkit/runtime/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kestrow::simkit {

FolderWatch::FolderWatch(asio::io_context& io, const std::filesystem::path& folder,
                         std::function<void()> onGone)
    : events_(io), onGone_(std::move(onGone)) {
    int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "inotify");
    events_.assign(fd);
    if (::inotify_add_watch(fd, folder.c_str(), IN_DELETE_SELF | IN_MOVE_SELF) < 0) {
        throw std::system_error(errno, std::generic_category(), folder.string());
    }
    wait();
}

void FolderWatch::wait() {
    events_.async_wait(
        asio::posix::stream_descriptor::wait_read, [this](const asio::error_code& error) {
            if (error) return;
            alignas(inotify_event) char buffer[4096];
            bool gone = false;
            ssize_t size;
            while ((size = ::read(events_.native_handle(), buffer, sizeof(buffer))) > 0) {
                for (char* at = buffer; at < buffer + size;) {
                    auto* event = reinterpret_cast<inotify_event*>(at);
                    if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) gone = true;
                    at += sizeof(inotify_event) + event->len;
                }
            }
            if (gone) {
                onGone_();
                return;
            }
            wait();
        });
}

}  // namespace kestrow::simkit
