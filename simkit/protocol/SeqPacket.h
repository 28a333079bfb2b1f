#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include "simkit/protocol/UniqueFd.h"

namespace kestrow::simkit {

// SOCK_SEQPACKET Unix sockets: message boundaries are kept and file descriptors
// travel with the message they belong to. Socket paths longer than sockaddr_un
// allows are reached through /proc/self/fd of their opened folder.

// A listening socket at path (an old socket file there is replaced), mode 600.
// Throws std::system_error.
UniqueFd listenAt(const std::filesystem::path& path);

// A connected socket, or an empty one with error set.
UniqueFd connectTo(const std::filesystem::path& path, std::error_code& error);

struct ReceivedPacket {
    std::vector<std::uint8_t> bytes;
    std::vector<UniqueFd> fds;
};

// Sends one packet and its descriptors. Returns 0 or an errno value (EAGAIN when
// wait is false and the socket's buffer is full).
int sendPacket(int socket, std::span<const std::uint8_t> bytes, std::span<const int> fds = {},
               bool wait = false);

// Receives one packet. Returns 1 for a packet, 0 when the peer has closed, or a
// negative errno value (-EAGAIN when wait is false and nothing is there,
// -EMSGSIZE for a packet larger than kMaxPacket or with too many descriptors,
// whose descriptors are closed).
int receivePacket(int socket, ReceivedPacket& packet, bool wait = false);

}  // namespace kestrow::simkit
