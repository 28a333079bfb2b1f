#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// The outcome of a failed version handshake; never sent.
struct Mismatch {
    bool isThisOlder = false;             // the other end speaks a newer wire version
    std::optional<std::string> otherApp;  // the other end's app version as it announced it

    bool operator==(const Mismatch&) const = default;

    // "Mac 0.1.0 · Vision Pro 1.2", with "unknown" for a version not known.
    std::string versions() const;

    // The product's download page (a setting of the build).
    static std::string_view download();
};

}  // namespace kestrow
