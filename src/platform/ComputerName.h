#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace kestrow {

// Where this computer's name is looked for. The system bus is the one the standard
// environment names (DBUS_SYSTEM_BUS_ADDRESS), so tests point both at their own.
struct ComputerNameSources {
    std::filesystem::path machineInfo = "/etc/machine-info";
    std::chrono::milliseconds callLimit{2000};  // for the bus, connecting included
};

// This computer's name for people: the pretty host name that systemd-hostnamed gives
// (PrettyHostname of org.freedesktop.hostname1 on the system bus), else PRETTY_HOSTNAME of
// the machine-info file (a shell-style assignment, maybe quoted), else the host name. The
// first that is not empty wins; it is made well-formed UTF-8 and cut to at most 63 bytes
// without splitting a character. "" when there is none. Never throws; blocks for at most
// about callLimit.
std::string computerName(const ComputerNameSources& sources);
std::string computerName();

// The host name (gethostname), "" when there is none.
std::string hostName();

}  // namespace kestrow
