// The posture agent's control events as the device runtime reads them. What is
// read survives a trip through the agent's own writer: the same control and the
// same value (bit for bit), with the type the writer gives that value.

#include <bit>
#include <cstdint>
#include <string_view>

#include "Require.h"
#include "agent/ControlRecord.h"
#include "simkit/runtime/ControlRecord.h"

using namespace kestrow;
using fuzz::require;

namespace {

void rewritten(const std::string& source, std::variant<double, std::string_view> value) {
    auto again = simkit::readControlRecord(agent::controlRecord(source, value));
    require(again.has_value(), "the agent's record reads");
    require(again->source == source, "the same control");
    if (const double* number = std::get_if<double>(&value)) {
        require(again->type == "range" && again->number && !again->word, "a number makes a range");
        require(
            std::bit_cast<std::uint64_t>(*again->number) == std::bit_cast<std::uint64_t>(*number),
            "the same number");
    } else {
        require(again->type == "enum" && again->word && !again->number, "a word makes an enum");
        require(*again->word == std::get<std::string_view>(value), "the same word");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto event = simkit::readControlRecord(std::span<const std::uint8_t>(data, size));
    if (!event) return 0;
    require(!event->source.empty(), "a control event names its control");
    require(event->number || event->word, "a control event has a value");
    if (event->number) rewritten(event->source, *event->number);
    if (event->word) rewritten(event->source, std::string_view(*event->word));
    return 0;
}
