#pragma once

#include <asio/io_context.hpp>
#include <asio/ssl/context.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "shared/TlsSettings.h"

namespace kestrow::bench {

// Hostile connections against one listening port on loopback, spread evenly over
// a period and taking turns: a silent one (connects and sends nothing), one that
// sends a kilobyte of garbage, and a TLS handshake with a wrong key. They come
// from 127.0.0.2 to 127.0.0.9, so a headset at 127.0.0.1 meets both the listener's
// limit per address and its limit overall. Each waits for the other side to end
// it and gives up after `lifetime`, so a flood ends within period + lifetime. It
// runs on a thread of its own from construction; the destructor waits for its end.
class Flood {
  public:
    struct Plan {
        std::uint16_t port = 0;
        std::shared_ptr<const TlsSettings>
            wrongKey;  // settings with a key the listener does not hold
        int connections = 2000;
        std::chrono::milliseconds period{10'000};
        std::chrono::milliseconds lifetime{6'000};
    };

    // How the connections went, once the flood is over.
    struct Tally {
        int started = 0;
        int endedByListener = 0;  // closed or refused by the other side
        int outlived = 0;         // still open after `lifetime`: the listener forgot them
        int unreachable = 0;      // the connection itself failed
        int secured = 0;          // a wrong key that got through TLS: must stay 0
    };

    explicit Flood(Plan plan);
    ~Flood();
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    // Waits for the last connection to end.
    Tally finish();

  private:
    class Attempt;
    void launch(int index);

    Plan plan_;
    asio::io_context io_;
    asio::ssl::context tls_;
    Tally tally_;  // on the flood's thread until it ends
    std::thread thread_;
};

}  // namespace kestrow::bench
