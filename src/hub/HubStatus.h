#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shared/Mismatch.h"

namespace kestrow {

// The browser gateway as the faces show it; all empty while it is off or starting.
struct BrowserStatus {
    std::optional<std::string> address = {};      // "https://<host name>.local:<port>/"
    std::optional<std::string> fingerprint = {};  // of its certificate, as browsers show it
    std::optional<std::string> problem = {};      // why it does not listen

    bool operator==(const BrowserStatus&) const = default;
};

// The hub's condition as its owner shows it; copied whole into every report.
struct HubStatus {
    bool isReady = false;                     // the service is announced where headsets can find it
    int headsets = 0;                         // paired headsets
    std::vector<std::string> open = {};       // names of the streamed simulators, in listing order
    std::vector<std::string> problems = {};   // "<name>: <problem>", in listing order
    std::optional<std::string> failure = {};  // why headsets cannot reach the hub
    std::optional<std::string> mismatch = {};  // close reason of the last mismatched headset
    std::optional<Mismatch> outdated = {};     // and its record
    BrowserStatus browser = {};

    bool operator==(const HubStatus&) const = default;
};

}  // namespace kestrow
