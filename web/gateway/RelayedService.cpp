/*
 * Decides what a browser may reach through the gateway: it turns the service text into a session
 * target and narrows the browser's features to those that are relayed. The functions keep no
 * state.
 */
#include "web/gateway/RelayedService.h"

#include <algorithm>

#include "shared/Features.h"

namespace kestrow::web {

namespace {

constexpr std::string_view hubService = "hub";
constexpr std::string_view hostPrefix = "host ";

}  // namespace

std::vector<std::string> relayedFeatures() {
    return {std::string(feature::viewers), std::string(feature::keys),
            std::string(feature::touches), std::string(feature::clipboard),
            std::string(feature::media)};
}

std::optional<client::Target> serviceTarget(std::string_view service, const std::string& hubName) {
    client::Target target;
    if (service == hubService) {
        target.type = client::Discovery::hubType;
        target.name = hubName;
        return target;
    }
    if (!service.starts_with(hostPrefix)) return std::nullopt;
    const std::string_view udid = service.substr(hostPrefix.size());
    // Only ASCII letters, digits and '-' pass: "host 00AB-12" gives the name "00AB-12", while
    // "host " and "host a/b" give nothing.
    const bool plain = !udid.empty() && std::all_of(udid.begin(), udid.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               c == '-';
    });
    if (!plain) return std::nullopt;
    target.type = client::Discovery::hostType;
    target.name = std::string(udid);
    return target;
}

std::vector<std::string> featuresFor(const VersionMessage& browser) {
    // Viewers goes in first and the loop skips it, so it appears once even when the browser named
    // it too. A browser naming only clipboard gets viewers and clipboard.
    std::vector<std::string> named{std::string(feature::viewers)};
    for (const std::string& relayed : relayedFeatures())
        if (relayed != feature::viewers &&
            std::find(browser.features.begin(), browser.features.end(), relayed) !=
                browser.features.end())
            named.push_back(relayed);
    return named;
}

}  // namespace kestrow::web
