#pragma once

#include <optional>
#include <string>

namespace kestrow {

// The outcome of a failed version handshake; never sent.
struct Mismatch {
    bool isThisOlder = false;             // the other end speaks a newer wire version
    std::optional<std::string> otherApp;  // the other end's app version as it announced it

    bool operator==(const Mismatch&) const = default;
};

}  // namespace kestrow
