#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "headset/CloseReport.h"
#include "headset/Discovery.h"
#include "platform/SerialQueue.h"
#include "shared/TlsSettings.h"
#include "shared/Wire.h"

namespace kestrow::headset {

// Where a session goes: a service found through discovery, or an address the user gave.
struct Target {
    std::string type{Discovery::hostType};
    std::string name;                       // the UDID (or hub name); may be empty with `to`
    std::optional<Announcer::Endpoint> to;  // skips discovery
    std::chrono::milliseconds lookFor{5000};  // how long the service may take to appear
};

// One connection of the headset to a Mac service: looks the service up, connects
// with the pairing key, does the handshake and carries messages, as the headset's
// end of a Wire. Everything runs on the queue given; the handlers too.
class Session : public std::enable_shared_from_this<Session> {
public:
    struct Handlers {
        std::function<void()> ready;                     // the handshake succeeded
        std::function<void(Kind, Bytes)> message;        // every message after it
        std::function<void(const Ending&)> ended;        // once, unless the owner closed it
        std::function<void(const std::string&)> event;   // the Wire's commentary (optional)
    };

    struct Settings {
        WireSettings wire;
        std::chrono::milliseconds lookAgain{250};  // between lookups while waiting for the service
    };

    Session(SerialQueue& queue, std::shared_ptr<Discovery> discovery, Target target,
            std::shared_ptr<const TlsSettings> tls, Handlers handlers, Settings settings);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void start();
    void send(Kind kind, ByteView payload);
    int pending() const { return wire_ ? wire_->pending() : 0; }
    // Ends the connection; `ended` is not called.
    void close();

private:
    void lookUp(std::chrono::steady_clock::time_point deadline);
    void connect(const Announcer::Endpoint& endpoint);
    void end(const Ending& ending);

    SerialQueue& queue_;
    std::shared_ptr<Discovery> discovery_;
    Target target_;
    std::shared_ptr<const TlsSettings> tls_;
    Handlers handlers_;
    Settings settings_;
    std::shared_ptr<Wire> wire_;
    Timer retry_;
    bool waitingSaid_ = false;
    bool closed_ = false;
};

}  // namespace kestrow::headset
