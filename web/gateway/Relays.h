#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/Bytes.h"
#include "shared/TlsSettings.h"

// The gateway's two halves meet here: Beast (the browsers' side) and the headset's
// client library (the services' side) each bring their own Asio, which cannot share
// a file. Nothing of either crosses this header.
namespace kestrow::web {

// One paired browser's connection to its service. Any thread: it hands the message
// to the relay queue. Dropping it ends the connection to the service.
class ServiceLink {
  public:
    virtual ~ServiceLink() = default;
    // A message from the browser, opened: its kind byte, then the payload.
    virtual void send(Bytes message) = 0;
};

// Every browser's relay to the hub or a streaming host, as a headset with the pairing
// key: one "relay" queue for all, with discovery as kestrow-headset uses it.
class Relays {
  public:
    // Called on the relay queue.
    struct Handlers {
        std::function<void(Bytes)> toBrowser;           // kind byte, then the payload
        std::function<void(const std::string&)> ended;  // once, with the reason for the user
    };

    Relays(const PreSharedKey& key, std::string hubName);
    ~Relays();  // after the relays it made let go on the relay queue
    Relays(const Relays&) = delete;
    Relays& operator=(const Relays&) = delete;

    // Whether a browser may ask for this service: "hub", or "host " and a UDID.
    bool serves(std::string_view service) const;
    // Connects to the service for a browser whose first sealed message was this
    // `version` payload.
    std::unique_ptr<ServiceLink> connect(std::string_view service, ByteView version,
                                         Handlers handlers);

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace kestrow::web
