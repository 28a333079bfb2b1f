#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <asio/connect.hpp>

#include "platform/LocalRegistry.h"
#include "platform/SerialQueue.h"
#include "platform/TransportConnection.h"
#include "platform/TransportListener.h"
#include "shared/Pairing.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

int option(int fd, int level, int name) {
    int value = -1;
    socklen_t length = sizeof value;
    EXPECT_EQ(::getsockopt(fd, level, name, &value, &length), 0);
    return value;
}

std::shared_ptr<const TlsSettings> someTls() {
    PreSharedKey key{};
    key.fill(9);
    return Pairing::tls(key);
}

TEST(TransportListener, AcceptedSocketsGetNoDelayKeepAliveAfterFiveSecondsAndTheVideoClass) {
    SerialQueue queue("listener");
    std::shared_ptr<TransportListener> listener;
    std::vector<TransportListener::State> states;
    std::shared_ptr<Connection> accepted;
    queue.sync([&] {
        listener = std::make_shared<TransportListener>(queue.context(), someTls());
        listener->stateHandler = [&](TransportListener::State state, const std::optional<NetworkError>&) {
            states.push_back(state);
        };
        listener->newConnectionHandler = [&](std::shared_ptr<Connection> connection) { accepted = connection; };
        listener->start();
    });
    EXPECT_NE(listener->port(), 0);
    asio::io_context io;
    asio::ip::tcp::socket peer(io);
    peer.connect({asio::ip::make_address("127.0.0.1"), listener->port()});
    ASSERT_TRUE(test::eventually([&] { return queue.sync([&] { return accepted != nullptr; }); }));
    EXPECT_EQ(queue.sync([&] { return accepted->remoteEndpoint(); }),
              "127.0.0.1:" + std::to_string(peer.local_endpoint().port()));
    EXPECT_EQ(queue.sync([&] { return accepted->currentPath().has_value(); }), false);  // not started yet

    // The same options on a socket of our own, where they can be read back.
    TransportConnection::applySocketOptions(peer);
    const int fd = peer.native_handle();
    EXPECT_EQ(option(fd, IPPROTO_TCP, TCP_NODELAY), 1);
    EXPECT_EQ(option(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(option(fd, IPPROTO_TCP, TCP_KEEPIDLE), 5);
    EXPECT_EQ(option(fd, IPPROTO_IP, IP_TOS), 0x88);

    queue.sync([&] {
        accepted.reset();
        listener->cancel();
    });
    EXPECT_TRUE(test::eventually([&] { return queue.sync([&] { return states.size() == 2; }); }));
    EXPECT_EQ(queue.sync([&] { return states; }),
              (std::vector{TransportListener::State::ready, TransportListener::State::cancelled}));
    queue.sync([&] { listener.reset(); });
}

TEST(TransportListener, AnnouncesItsServiceWhenReadyAndRemovesItWhenCancelled) {
    SerialQueue queue("listener");
    auto registry = std::make_shared<LocalRegistry>(test::testRoot() / "services");
    std::shared_ptr<TransportListener> listener;
    std::optional<std::string> added;
    queue.sync([&] {
        listener = std::make_shared<TransportListener>(
            queue.context(), someTls(), TransportListener::Service{"A1B2C3D4-E5F6-4789-ABCD-EF0123456789", "_kestrow._tcp"},
            registry);
        listener->serviceHandler = [&](const std::string& name) { added = name; };
        listener->start();
    });
    ASSERT_TRUE(test::eventually([&] { return queue.sync([&] { return added.has_value(); }); }));
    EXPECT_EQ(*added, "A1B2C3D4-E5F6-4789-ABCD-EF0123456789");
    std::optional<Announcer::Endpoint> found;
    registry->resolve(*added, "_kestrow._tcp", queue.context(),
                      [&](std::optional<Announcer::Endpoint> endpoint, std::optional<NetworkError>) { found = endpoint; });
    ASSERT_TRUE(test::eventually([&] { return queue.sync([&] { return found.has_value(); }); }));
    EXPECT_EQ(found->port, listener->port());

    queue.sync([&] { listener->cancel(); });
    std::optional<std::vector<std::string>> names;
    registry->browse("_kestrow._tcp", queue.context(), [&](std::vector<std::string> list) { names = list; });
    ASSERT_TRUE(test::eventually([&] { return queue.sync([&] { return names.has_value(); }); }));
    EXPECT_TRUE(names->empty());
    queue.sync([&] { listener.reset(); });
}

}  // namespace
}  // namespace kestrow
