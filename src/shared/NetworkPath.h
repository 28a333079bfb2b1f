#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrow {

// The route a connection takes, for texts only.
struct NetworkPath {
    enum class Status { satisfied, unsatisfied, requiresConnection };
    enum class InterfaceType { other, wifi, cellular, wiredEthernet, loopback };

    struct Interface {
        std::string name;
        InterfaceType type = InterfaceType::other;
        bool operator==(const Interface&) const = default;
    };

    Status status = Status::satisfied;
    std::vector<Interface> interfaces;
    std::string unsatisfiedReason = "notAvailable";  // printed form, read when not satisfied
    std::optional<std::string> local;                // endpoints as "address:port"
    std::optional<std::string> remote;
    bool expensive = false;
    bool constrained = false;
};

// "satisfied lo:loopback local 127.0.0.1:5000 remote 127.0.0.1:41234": the parts
// that apply, joined by single spaces.
std::string details(const NetworkPath& path);

}  // namespace kestrow
