#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/SerialQueue.h"
#include "client/Session.h"
#include "shared/ControlMessages.h"

namespace kestrow::web {

// One paired browser's connection to its service, as a headset: a client Session
// that carries the browser's messages (kind byte and payload, already opened) to the
// service and the service's back. Runs on the "relay" queue, its handlers too; the
// gateway keeps that queue alive for as long as any relay.
class ServiceRelay : public std::enable_shared_from_this<ServiceRelay> {
  public:
    struct Handlers {
        std::function<void(Bytes)> toBrowser;           // a message to seal: kind byte, payload
        std::function<void(const std::string&)> ended;  // once, with the reason for the user
    };

    ServiceRelay(SerialQueue& queue, client::SessionSetup setup, Handlers handlers);
    ServiceRelay(const ServiceRelay&) = delete;
    ServiceRelay& operator=(const ServiceRelay&) = delete;

    // The browser's first message, its `version`: connects with the features it named
    // that the gateway relays, and once the service is ready answers with a `version`
    // of the service's wire, the app and the features in use.
    void start(const VersionMessage& browser);
    // A message from the browser, kind byte first. What the service's Wire would
    // refuse, or anything before the service is ready, ends the relay.
    void fromBrowser(Bytes message);
    // Ends the session; `ended` is not called.
    void close();

  private:
    void ready();
    void end(const std::string& reason);
    bool carries(std::uint8_t kind, std::size_t payload) const;

    SerialQueue& queue_;
    client::SessionSetup setup_;
    Handlers handlers_;
    std::vector<std::string> browserFeatures_;
    std::shared_ptr<client::Session> session_;
    bool ready_ = false;
    bool done_ = false;
};

}  // namespace kestrow::web
