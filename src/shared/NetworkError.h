#pragma once

#include <optional>
#include <string>

namespace kestrow {

// A failure of the network transport, of one of three kinds that the texts tell
// apart, or any other failure carried only as its printed form.
struct NetworkError {
    enum class Domain {
        posix,       // code is an errno value
        dnsService,  // code is a DNS service error number; text its description
        tls,         // code is the TLS library's status; any TLS failure means the keys differ
        other,       // text is the printed form
    };

    Domain domain = Domain::other;
    int code = 0;
    std::string text;

    static NetworkError posix(int errnoValue) { return {Domain::posix, errnoValue, {}}; }
    static NetworkError dnsService(int number, std::string description) {
        return {Domain::dnsService, number, std::move(description)};
    }
    static NetworkError tls(int status) { return {Domain::tls, status, {}}; }
    static NetworkError other(std::string printed) {
        return {Domain::other, 0, std::move(printed)};
    }

    bool operator==(const NetworkError&) const = default;
};

// DNS service error numbers the texts know.
namespace dnsServiceError {
inline constexpr int unknown = -65537;
inline constexpr int noSuchName = -65538;
inline constexpr int badParam = -65540;
inline constexpr int nameConflict = -65548;
inline constexpr int noSuchRecord = -65554;
inline constexpr int serviceNotRunning = -65563;
inline constexpr int policyDenied = -65570;
}  // namespace dnsServiceError

// The technical text for the log and after "Error: ": "POSIX 61 (Connection
// refused)", "DNS-SD -65538 (...)", "TLS 167772436 (... or unknown)".
std::string details(const NetworkError& error);

// Everyday advice for the errors with a known cause; nothing for the others
// (TLS errors included).
std::optional<std::string> hint(const NetworkError& error);

}  // namespace kestrow
