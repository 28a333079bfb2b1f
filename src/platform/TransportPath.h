#pragma once

#include <asio/ip/tcp.hpp>

#include <string>

#include "shared/NetworkPath.h"

namespace kestrow {

// The path before a connection has its endpoints: this machine's interfaces that
// are up (loopback included); unsatisfied when none is.
NetworkPath machinePath();

// The path of a connected socket: the interface that holds its local address, and
// both endpoints.
NetworkPath connectedPath(const asio::ip::tcp::endpoint& local,
                          const asio::ip::tcp::endpoint& remote);

// "192.0.2.1:5000", "[2001:db8::1]:5000"; an IPv4 address seen through an IPv6
// socket is shown as IPv4.
std::string printed(const asio::ip::tcp::endpoint& endpoint);

}  // namespace kestrow
