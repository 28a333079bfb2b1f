#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/Session.h"
#include "shared/ControlMessages.h"

namespace kestrow::web {

// The features the gateway relays between a browser and a service.
std::vector<std::string> relayedFeatures();

// The service a browser asked for in its pairing ("hub", or "host " and a UDID) as a
// session's target: the hub of this name, or the streaming host of that simulator.
// Nothing for any other text.
std::optional<client::Target> serviceTarget(std::string_view service, const std::string& hubName);

// The features the gateway names to the service for a browser that named these: always
// viewers (a browser joins beside the other viewers), and those of the browser's it relays.
std::vector<std::string> featuresFor(const VersionMessage& browser);

}  // namespace kestrow::web
