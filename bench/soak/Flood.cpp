#include "Flood.h"

#include <openssl/ssl.h>

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl/stream.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <array>
#include <optional>
#include <random>

namespace kestrow::bench {

namespace {

constexpr int sourceAddresses = 8;

// The wrong key's TLS context, shared with the settings that own it.
asio::ssl::context contextOf(const TlsSettings& settings) {
    SSL_CTX_up_ref(settings.context());
    return asio::ssl::context(settings.context());
}

}  // namespace

// One hostile connection, kept alive by its own pending operations.
class Flood::Attempt : public std::enable_shared_from_this<Attempt> {
    enum class Manner { silent, garbage, wrongKey };

  public:
    Attempt(Flood& flood, int index)
        : flood_(flood),
          manner_(static_cast<Manner>(index % 3)),
          socket_(flood.io_),
          deadline_(flood.io_) {
        const auto from =
            asio::ip::address_v4(0x7F000002u + static_cast<unsigned>(index % sourceAddresses));
        socket_.open(asio::ip::tcp::v4());
        socket_.bind({from, 0});
    }

    void start() {
        ++flood_.tally_.started;
        deadline_.expires_after(flood_.plan_.lifetime);
        deadline_.async_wait([self = shared_from_this()](const asio::error_code& error) {
            if (error || self->over_) return;
            ++self->flood_.tally_.outlived;
            self->end();
        });
        const asio::ip::tcp::endpoint to(asio::ip::address_v4::loopback(), flood_.plan_.port);
        socket_.async_connect(to, [self = shared_from_this()](const asio::error_code& error) {
            if (self->over_) return;
            if (error) {
                ++self->flood_.tally_.unreachable;
                self->end();
                return;
            }
            self->connected();
        });
    }

  private:
    void connected() {
        switch (manner_) {
            case Manner::silent:
                awaitEnd();
                break;
            case Manner::garbage: {
                std::minstd_rand random(static_cast<unsigned>(socket_.local_endpoint().port()));
                for (auto& byte : buffer_) byte = static_cast<char>(random());
                asio::async_write(
                    socket_, asio::buffer(buffer_.data(), 1024),
                    [self = shared_from_this()](const asio::error_code&, std::size_t) {
                        if (!self->over_) self->awaitEnd();
                    });
                break;
            }
            case Manner::wrongKey:
                tls_.emplace(socket_, flood_.tls_);
                tls_->async_handshake(asio::ssl::stream_base::client,
                                      [self = shared_from_this()](const asio::error_code& error) {
                                          if (self->over_) return;
                                          if (error) {
                                              ++self->flood_.tally_.endedByListener;
                                          } else {
                                              ++self->flood_.tally_.secured;
                                          }
                                          self->end();
                                      });
                break;
        }
    }

    // Reads whatever comes until the listener closes the connection.
    void awaitEnd() {
        socket_.async_read_some(
            asio::buffer(buffer_),
            [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                if (self->over_) return;
                if (!error) {
                    self->awaitEnd();
                    return;
                }
                ++self->flood_.tally_.endedByListener;
                self->end();
            });
    }

    void end() {
        over_ = true;
        deadline_.cancel();
        asio::error_code ignored;
        socket_.close(ignored);
    }

    Flood& flood_;
    Manner manner_;
    asio::ip::tcp::socket socket_;
    std::optional<asio::ssl::stream<asio::ip::tcp::socket&>> tls_;
    asio::steady_timer deadline_;
    std::array<char, 4096> buffer_{};
    bool over_ = false;
};

Flood::Flood(Plan plan) : plan_(std::move(plan)), tls_(contextOf(*plan_.wrongKey)) {
    // Every launch is a timer of its own at its share of the period: the work the
    // context runs out of is the flood's end.
    auto launches = std::make_shared<std::vector<std::unique_ptr<asio::steady_timer>>>();
    const auto start = std::chrono::steady_clock::now();
    for (int index = 0; index < plan_.connections; ++index) {
        auto& timer = launches->emplace_back(std::make_unique<asio::steady_timer>(io_));
        timer->expires_at(start + plan_.period * index / plan_.connections);
        timer->async_wait([this, index, launches](const asio::error_code& error) {
            if (!error) launch(index);
        });
    }
    thread_ = std::thread([this] { io_.run(); });
}

Flood::~Flood() {
    if (thread_.joinable()) thread_.join();
}

void Flood::launch(int index) {
    try {
        std::make_shared<Attempt>(*this, index)->start();
    } catch (const std::system_error&) {
        ++tally_.unreachable;  // no socket or no source address to be had
    }
}

Flood::Tally Flood::finish() {
    if (thread_.joinable()) thread_.join();
    return tally_;
}

}  // namespace kestrow::bench
