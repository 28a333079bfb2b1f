// The running hub's single-instance socket, which any process of the user can
// write to: each input is one connection's bytes. Only "show\n" shows the panel,
// nothing else a connection sends does, and every connection is closed once read,
// whatever it sent.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "Require.h"
#include "ScratchFolder.h"
#include "platform/SingleInstance.h"

using namespace kestrow;
using fuzz::require;

namespace {

std::atomic<int> shows{0};
// The instance goes first at exit, then its queue.
std::unique_ptr<SerialQueue> queue;
std::unique_ptr<SingleInstance> instance;

// Sends the bytes, ends the sending side and waits until the hub has closed the connection.
void converse(const std::uint8_t* data, std::size_t size) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    require(fd >= 0, "a socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (fuzz::scratchFolder() / "hub.sock").string();
    require(path.size() < sizeof address.sun_path, "a socket path that fits");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    require(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0,
            "the hub listens");
    for (std::size_t sent = 0; sent < size;) {
        const ssize_t written = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (written <= 0) break;  // the hub closed it early: it has read enough
        sent += static_cast<std::size_t>(written);
    }
    ::shutdown(fd, SHUT_WR);
    char answer[64];
    while (::read(fd, answer, sizeof answer) > 0) {
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    queue = std::make_unique<SerialQueue>("hub");
    instance = SingleInstance::claim(
        fuzz::scratchFolder(), *queue, [] { ++shows; }, SingleInstance::Settings{});
    require(instance != nullptr, "the only instance");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view request(reinterpret_cast<const char*>(data), size);
    const int before = shows.load();
    converse(data, size);
    const int shown = shows.load() - before;
    if (request == "show\n") {
        require(shown == 1, "show shows the panel");
    } else if (!request.starts_with("show\n")) {
        require(shown == 0, "nothing else shows it");
    }
    return 0;
}
