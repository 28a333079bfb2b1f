#include "headset/DeviceTable.h"

#include <algorithm>
#include <vector>

#include "headset/TerminalText.h"

namespace kestrow::headset {

std::string deviceTable(const HubState& state) {
    std::string text;
    if (state.devices.empty()) {
        text = "The hub lists no simulators.\n";
    } else {
        std::vector<std::vector<std::string>> rows = {
            {"NAME", "OS", "STATE", "BUSY", "UDID", "PROBLEM"}};
        for (const SimDevice& device : state.devices) {
            rows.push_back({printable(device.name), printable(device.os), printable(device.state),
                            device.isBusy ? "yes" : "no", printable(device.id),
                            printable(device.problem.value_or(""))});
        }
        text = columns(rows);
    }
    if (auto build = offeredBuild(state)) text += *build + "\n";
    return text;
}

std::optional<std::string> offeredBuild(const HubState& state) {
    if (!state.build) return std::nullopt;
    // The source is a simulator's id: its name says more, when the list has it.
    auto source =
        std::find_if(state.devices.begin(), state.devices.end(),
                     [&](const SimDevice& device) { return device.id == state.build->source; });
    return "Offered build: " + printable(state.build->name) + " (" +
           printable(state.build->bundleID) + ") from " +
           printable(source != state.devices.end() ? source->name : state.build->source);
}

}  // namespace kestrow::headset
