#include "platform/SingleInstance.h"

#include <asio/local/stream_protocol.hpp>
#include <asio/read_until.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace fs = std::filesystem;
using asio::local::stream_protocol;

namespace kestrow {

namespace {

constexpr char kShowRequest[] = "show\n";

// The running hub may hold the lock a moment before its socket listens.
void askToShow(const fs::path& socketPath) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        asio::io_context io;
        stream_protocol::socket socket(io);
        asio::error_code error;
        socket.connect(stream_protocol::endpoint(socketPath.string()), error);
        if (!error) {
            asio::write(socket, asio::buffer(kShowRequest, sizeof kShowRequest - 1), error);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

struct SingleInstance::Server : std::enable_shared_from_this<Server> {
    Server(SerialQueue& queue, std::function<void()> onShow)
        : acceptor(queue.context()), onShow(std::move(onShow)) {}

    void accept() {
        acceptor.async_accept([self = shared_from_this()](asio::error_code error,
                                                          stream_protocol::socket socket) {
            if (error == asio::error::operation_aborted) return;
            if (!error) self->read(std::make_shared<stream_protocol::socket>(std::move(socket)));
            self->accept();
        });
    }

    void read(std::shared_ptr<stream_protocol::socket> socket) {
        auto buffer = std::make_shared<asio::streambuf>(64);
        asio::async_read_until(*socket, *buffer, '\n',
                               [self = shared_from_this(), socket, buffer](asio::error_code error, std::size_t) {
                                   std::string line(asio::buffers_begin(buffer->data()),
                                                    asio::buffers_end(buffer->data()));
                                   if (!error && line == kShowRequest) self->onShow();
                               });
    }

    stream_protocol::acceptor acceptor;
    std::function<void()> onShow;
};

std::unique_ptr<SingleInstance> SingleInstance::claim(const fs::path& runtimeDir, SerialQueue& queue,
                                                      std::function<void()> onShow) {
    fs::path lockPath = runtimeDir / "hub.lock";
    fs::path socketPath = runtimeDir / "hub.sock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::unique_ptr<SingleInstance>(new SingleInstance(-1, nullptr));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        bool heldByOther = errno == EWOULDBLOCK;
        ::close(fd);
        if (heldByOther) {
            askToShow(socketPath);
            return nullptr;
        }
        return std::unique_ptr<SingleInstance>(new SingleInstance(-1, nullptr));
    }

    // Holding the lock makes any socket file left behind a stale one.
    ::unlink(socketPath.c_str());
    auto server = queue.sync([&] {
        auto server = std::make_shared<Server>(queue, std::move(onShow));
        asio::error_code error;
        server->acceptor.open(stream_protocol(), error);
        if (!error) server->acceptor.bind(stream_protocol::endpoint(socketPath.string()), error);
        if (!error) server->acceptor.listen(asio::socket_base::max_listen_connections, error);
        if (error) return std::shared_ptr<Server>();
        server->accept();
        return server;
    });
    return std::unique_ptr<SingleInstance>(new SingleInstance(fd, std::move(server)));
}

SingleInstance::SingleInstance(int lockFd, std::shared_ptr<Server> server)
    : lockFd_(lockFd), server_(std::move(server)) {}

SingleInstance::~SingleInstance() {
    // The server's socket belongs to its queue; the queue's owner stops it.
    if (server_) {
        auto server = server_;
        asio::post(server->acceptor.get_executor(), [server] {
            asio::error_code ignored;
            server->acceptor.close(ignored);
        });
    }
    if (lockFd_ >= 0) ::close(lockFd_);
}

}  // namespace kestrow
