// The user's settings file as whatever is on disk: a corrupt or hand-edited
// defaults.json, and the record of copied builds inside it. Settling the copies
// left in flight keeps every finished one and the other settings; an entry
// recorded reads back; a date read from text is written as text that reads as
// the same date.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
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
    // The other settings as the defaults read them (none, when the file was set aside).
    const auto parsed =
        nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    std::map<std::string, std::optional<nlohmann::json>> before;
    if (parsed.is_object()) {
        for (const auto& [key, value] : parsed.items()) {
            if (key != "copied") before[key] = defaults.value(key);
        }
    }

    const CopiedRecord copied = readCopied(defaults);
    for (const auto& [name, date] : copied) checkDate(dateText(date));
    checkDate(std::string_view(reinterpret_cast<const char*>(data), size));

    // Settling writes a corrupt file anew and keeps a sound one's other settings.
    const Date settledAt = *dateFromText("2026-12-14T09:30:05.250Z");
    CopiedRecord settled = copied;
    for (auto& [name, date] : settled) {
        if (date >= distantFuture()) date = settledAt;
    }
    require(settleCopies(defaults, settledAt), "the copies in flight are settled");
    require(readCopied(defaults) == settled, "settling keeps every finished copy");
    for (const auto& [key, value] : before) {
        require(defaults.value(key) == value, "settling keeps the other settings");
    }
    require(recordCopy(defaults, "fuzz", settledAt), "a copy is recorded");
    settled["fuzz"] = settledAt;
    require(readCopied(defaults) == settled, "a recorded copy reads back beside the others");
    return 0;
}
