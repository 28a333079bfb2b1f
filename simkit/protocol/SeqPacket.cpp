#include "simkit/protocol/SeqPacket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "simkit/protocol/RuntimeProtocol.h"

namespace kestrow::simkit {

namespace {

constexpr std::size_t kMaxFds = 8;

// The address of path; for a long path, through a descriptor of its folder that
// `folder` keeps open for the duration of the call.
std::optional<sockaddr_un> addressOf(const std::filesystem::path& path, UniqueFd& folder) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string text = path.string();
    if (text.size() >= sizeof(address.sun_path)) {
        folder.reset(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder) return std::nullopt;
        text = "/proc/self/fd/" + std::to_string(folder.get()) + "/" + path.filename().string();
        if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

}  // namespace

UniqueFd listenAt(const std::filesystem::path& path) {
    UniqueFd folder;
    auto address = addressOf(path, folder);
    if (!address) throw std::system_error(ENAMETOOLONG, std::generic_category(), path.string());
    UniqueFd socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!socket) throw std::system_error(errno, std::generic_category(), "socket");
    ::unlink(address->sun_path);
    mode_t previous = ::umask(0177);
    int bound =
        ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
    int error = errno;
    ::umask(previous);
    if (bound != 0) throw std::system_error(error, std::generic_category(), path.string());
    if (::listen(socket.get(), 64) != 0)
        throw std::system_error(errno, std::generic_category(), "listen");
    return socket;
}

UniqueFd connectTo(const std::filesystem::path& path, std::error_code& error) {
    UniqueFd folder;
    auto address = addressOf(path, folder);
    if (!address) {
        error = std::error_code(ENAMETOOLONG, std::generic_category());
        return {};
    }
    UniqueFd socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!socket || ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address),
                             sizeof(*address)) != 0) {
        error = std::error_code(errno, std::generic_category());
        return {};
    }
    error.clear();
    return socket;
}

int sendPacket(int socket, std::span<const std::uint8_t> bytes, std::span<const int> fds,
               bool wait) {
    iovec data{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)]{};
    if (!fds.empty()) {
        if (fds.size() > kMaxFds) return EINVAL;
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(header), fds.data(), sizeof(int) * fds.size());
    }
    int flags = MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT);
    while (::sendmsg(socket, &message, flags) < 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

int receivePacket(int socket, ReceivedPacket& packet, bool wait) {
    packet.bytes.resize(kMaxPacket);
    packet.fds.clear();
    iovec data{packet.bytes.data(), packet.bytes.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)]{};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    ssize_t received;
    int flags = MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT);
    while ((received = ::recvmsg(socket, &message, flags)) < 0) {
        if (errno != EINTR) return -errno;
    }
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
        std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
            packet.fds.emplace_back(fd);
        }
    }
    if (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) {
        packet.fds.clear();
        packet.bytes.clear();
        return -EMSGSIZE;
    }
    packet.bytes.resize(static_cast<std::size_t>(received));
    // A zero-length read on a sequenced-packet socket is the peer's end: the
    // protocol has no empty packets.
    return received == 0 ? 0 : 1;
}

}  // namespace kestrow::simkit
