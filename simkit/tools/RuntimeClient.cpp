#include "simkit/tools/RuntimeClient.h"

#include <poll.h>

#include <cerrno>

#include "simkit/tools/ToolFailure.h"

namespace kestrow::simkit {

RuntimeClient::RuntimeClient(const DeviceFolder& folder, bool watchScreens,
                             std::chrono::milliseconds limit)
    : limit_(limit) {
    std::error_code error;
    socket_ = connectTo(folder.socket(), error);
    if (!socket_) simError(405, "Unable to lookup in current state: Shutdown");
    Hello hello;
    hello.watchScreens = watchScreens;
    if (sendPacket(socket_.get(), encode(hello), {}, true) != 0)
        simError(405, "The device stopped answering.");
    auto answer = next();
    if (!decode(answer.bytes, welcome_) || welcome_.version != kProtocolVersion) {
        simError(1, "The device runtime speaks another version of the kit's protocol.");
    }
}

ReceivedPacket RuntimeClient::next() {
    ReceivedPacket packet;
    auto deadline = std::chrono::steady_clock::now() + limit_;
    for (;;) {
        int result = receivePacket(socket_.get(), packet);
        if (result == 1) return packet;
        if (result == 0 || result != -EAGAIN) simError(405, "The device stopped answering.");
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) simError(60, "The device gave no answer in time.");
        pollfd wait{socket_.get(), POLLIN, 0};
        ::poll(&wait, 1, static_cast<int>(left.count()));
    }
}

// Screen messages may arrive between a command and its result: keep what they say.
void RuntimeClient::take(const ReceivedPacket& packet) {
    SurfaceAdded added;
    Frame frame;
    if (decode(packet.bytes, added) && packet.fds.size() == 1) {
        int fd = ::dup(packet.fds[0].get());
        surfaces_[added.surfaceId] =
            Surface::adopt(fd, added.width, added.height, added.bytesPerRow);
    } else if (decode(packet.bytes, frame)) {
        // The lease lasts until the tool disconnects, so what it reads stays whole.
        pictures_[frame.displayId] = frame.surfaceId;
    }
}

Result RuntimeClient::run(const std::vector<std::string>& arguments) {
    if (sendPacket(socket_.get(), encode(Command{arguments}), {}, true) != 0)
        simError(405, "The device stopped answering.");
    for (;;) {
        auto packet = next();
        Result result;
        if (decode(packet.bytes, result)) return result;
        take(packet);
    }
}

std::shared_ptr<Surface> RuntimeClient::picture(std::uint32_t displayId) {
    while (!pictures_.contains(displayId)) take(next());
    return surfaces_.at(pictures_.at(displayId));
}

}  // namespace kestrow::simkit
