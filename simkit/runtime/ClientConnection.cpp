#include "simkit/runtime/ClientConnection.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>

#include "simkit/protocol/SeqPacket.h"

namespace kestrow::simkit {

namespace {
// Packets handled per wake-up, so one chatty client cannot starve the others.
constexpr int kBurst = 64;
}  // namespace

ClientConnection::ClientConnection(asio::io_context& io, UniqueFd socket, PacketHandler onPacket,
                                   CloseHandler onClosed)
    : socket_(io, socket.release()),
      onPacket_(std::move(onPacket)),
      onClosed_(std::move(onClosed)) {}

void ClientConnection::start() {
    waitToRead();
}

void ClientConnection::waitToRead() {
    socket_.async_wait(asio::posix::stream_descriptor::wait_read,
                       [self = shared_from_this()](const asio::error_code& error) {
                           if (error || self->closed_) return;
                           self->readAvailable();
                       });
}

void ClientConnection::readAvailable() {
    ReceivedPacket packet;
    for (int i = 0; i < kBurst && !closed_; ++i) {
        int result = receivePacket(socket_.native_handle(), packet);
        if (result == -EAGAIN) break;
        if (result <= 0 || !packet.fds.empty()) {
            close();
            return;
        }
        onPacket_(*this, packet.bytes);
    }
    if (!closed_) waitToRead();
}

bool ClientConnection::departed() {
    if (closed_) return false;
    std::uint8_t first = 0;
    const ssize_t peeked = ::recv(socket_.native_handle(), &first, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void ClientConnection::send(std::vector<std::uint8_t> packet, int fd) {
    if (closed_) return;
    if (queue_.size() >= kMaxQueued) {
        close();
        return;
    }
    queue_.push_back({std::move(packet), UniqueFd(fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1)});
    flush();
}

void ClientConnection::flush() {
    while (!queue_.empty() && !writing_ && !closed_) {
        auto& next = queue_.front();
        int fd = next.fd.get();
        int error = sendPacket(socket_.native_handle(), next.packet,
                               fd >= 0 ? std::span<const int>(&fd, 1) : std::span<const int>());
        if (error == EAGAIN) {
            writing_ = true;
            socket_.async_wait(asio::posix::stream_descriptor::wait_write,
                               [self = shared_from_this()](const asio::error_code& waitError) {
                                   self->writing_ = false;
                                   if (!waitError) self->flush();
                               });
            return;
        }
        if (error != 0) {
            close();
            return;
        }
        queue_.pop_front();
    }
}

void ClientConnection::close() {
    if (closed_) return;
    closed_ = true;
    queue_.clear();
    asio::error_code ignored;
    socket_.cancel(ignored);
    socket_.close(ignored);
    if (onClosed_) onClosed_(*this);
}

}  // namespace kestrow::simkit
