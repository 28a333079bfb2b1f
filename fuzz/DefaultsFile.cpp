// The user's settings file as whatever is on disk: a corrupt or hand-edited
// defaults.json, and the record of copied builds inside it. What reads as a
// record writes back and reads as the same record, the other settings kept; a
// date read from text is written as text that reads as the same date.

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Require.h"
#include "ScratchFolder.h"
#include "hub/CopiedRecord.h"

using namespace kestrow;
using fuzz::require;

namespace {

void checkDate(std::string_view text) {
    auto date = dateFromText(text);
    if (!date) return;
    const std::string written = dateText(*date);
    require(dateFromText(written) == date, "a date written as text reads as the same date");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzz::scratchFolder() / "defaults.json";
    fuzz::writeInput(file, data, size);
    Defaults defaults(file);

    const auto paired = defaults.value("hasPaired");
    require(
        defaults.boolValue("hasPaired") == (paired && paired->is_boolean() && paired->get<bool>()),
        "hasPaired is true only as the boolean true");
    const auto before =
        nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);

    const CopiedRecord copied = readCopied(defaults);
    for (const auto& [name, date] : copied) checkDate(dateText(date));
    checkDate(std::string_view(reinterpret_cast<const char*>(data), size));

    // Writing replaces a corrupt file and keeps a sound one's other settings.
    require(writeCopied(defaults, copied), "the record is written");
    require(readCopied(defaults) == copied, "a record written reads as the same record");
    if (before.is_object()) {
        for (const auto& [key, value] : before.items()) {
            if (key == "copied") continue;
            require(defaults.value(key) == value, "writing the record keeps the other settings");
        }
    }
    return 0;
}
