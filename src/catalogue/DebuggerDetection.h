#pragma once

#include <optional>
#include <string_view>

namespace kestrow {

// Whether the app with that bundle identifier runs under a debugger in the
// simulator: its process, found in the simulator's service list, is being traced.
// Blocks while the simulator tool answers (at most 20 seconds); any failure gives false.
bool isBeingDebugged(std::string_view bundleID, std::string_view udid);

// The app's process id from a service list (process id, status, label; tab-separated
// lines). Only the first line naming the app is looked at; absent when there is none
// or its first column is not a process id ("-" for a service that is not running).
std::optional<int> appProcessId(std::string_view serviceList, std::string_view bundleID);

}  // namespace kestrow
