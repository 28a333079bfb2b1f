#include "shared/NetworkPath.h"

namespace kestrow {

namespace {

const char* printed(NetworkPath::Status status) {
    switch (status) {
        case NetworkPath::Status::satisfied:
            return "satisfied";
        case NetworkPath::Status::unsatisfied:
            return "unsatisfied";
        case NetworkPath::Status::requiresConnection:
            return "requiresConnection";
    }
    return "";
}

const char* printed(NetworkPath::InterfaceType type) {
    switch (type) {
        case NetworkPath::InterfaceType::other:
            return "other";
        case NetworkPath::InterfaceType::wifi:
            return "wifi";
        case NetworkPath::InterfaceType::cellular:
            return "cellular";
        case NetworkPath::InterfaceType::wiredEthernet:
            return "wiredEthernet";
        case NetworkPath::InterfaceType::loopback:
            return "loopback";
    }
    return "";
}

}  // namespace

std::string details(const NetworkPath& path) {
    std::string interfaces;
    for (const auto& interface : path.interfaces) {
        if (!interfaces.empty()) interfaces += ",";
        interfaces += interface.name + ":" + printed(interface.type);
    }
    const std::vector<std::string> parts = {
        printed(path.status),
        interfaces,
        path.status != NetworkPath::Status::satisfied ? "reason " + path.unsatisfiedReason : "",
        path.local ? "local " + *path.local : "",
        path.remote ? "remote " + *path.remote : "",
        path.expensive ? "expensive" : "",
        path.constrained ? "constrained" : "",
    };
    std::string text;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!text.empty()) text += " ";
        text += part;
    }
    return text;
}

}  // namespace kestrow
