#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shared/Mismatch.h"

namespace kestrow {

// The hub's condition as its owner shows it; copied whole into every report.
struct HubStatus {
    bool isReady = false;                     // the service is announced where headsets can find it
    int headsets = 0;                         // paired headsets
    std::vector<std::string> open = {};       // names of the streamed simulators, in listing order
    std::vector<std::string> problems = {};   // "<name>: <problem>", in listing order
    std::optional<std::string> failure = {};  // why headsets cannot reach the hub
    std::optional<std::string> mismatch = {};  // close reason of the last mismatched headset
    std::optional<Mismatch> outdated = {};     // and its record

    bool operator==(const HubStatus&) const = default;
};

}  // namespace kestrow
