#pragma once

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "simkit/protocol/UniqueFd.h"

namespace kestrow::simkit {

// One client of the device runtime on its sequenced-packet socket. Reads packets
// as they come and hands each to onPacket; queues what the runtime sends while
// the client is slow to read. A client that sends descriptors, an oversized
// packet, or lets too much pile up unread is dropped; onClosed runs once.
class ClientConnection : public std::enable_shared_from_this<ClientConnection> {
  public:
    using PacketHandler = std::function<void(ClientConnection&, std::span<const std::uint8_t>)>;
    using CloseHandler = std::function<void(ClientConnection&)>;

    static constexpr std::size_t kMaxQueued = 512;

    ClientConnection(asio::io_context& io, UniqueFd socket, PacketHandler onPacket,
                     CloseHandler onClosed);

    void start();
    // Queues a packet, with a descriptor to pass along (the connection keeps its own copy).
    void send(std::vector<std::uint8_t> packet, int fd = -1);
    void close();
    bool closed() const { return closed_; }
    // Whether the peer has hung up and left nothing unread: the runtime may need
    // its place before the hangup's turn to be read comes.
    bool departed();

    // What the runtime keeps per client.
    bool greeted = false;
    bool watchesScreens = false;
    bool watchesAngles = false;
    std::set<std::uint32_t> knownSurfaces;  // SurfaceAdded already sent
    std::map<std::uint32_t, int> leases;    // surface id -> Frames not yet released
    std::set<std::uint32_t> behind;         // displays whose newest picture it was not lent
    std::vector<std::uint32_t> services;    // virtual HID services it registered

  private:
    struct Outgoing {
        std::vector<std::uint8_t> packet;
        UniqueFd fd;
    };

    void waitToRead();
    void readAvailable();
    void flush();

    asio::posix::stream_descriptor socket_;
    PacketHandler onPacket_;
    CloseHandler onClosed_;
    std::deque<Outgoing> queue_;
    bool writing_ = false;
    bool closed_ = false;
};

}  // namespace kestrow::simkit
