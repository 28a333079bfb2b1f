/*
 * Turns the record of copied builds into JSON text and back, and changes it inside the defaults'
 * update call. Reading is all or nothing: a single malformed date makes the whole record
 * undecodable, which readCopied and recordCopy treat as empty and settleCopies leaves as it
 * stands. The in-flight mark is an ordinary date that survives the trip through text exactly, so
 * settleCopies can find it by comparison.
 */
#include "hub/CopiedRecord.h"

#include <cstdio>

namespace kestrow {

namespace {

using namespace std::chrono;

constexpr const char* key = "copied";

}  // namespace

Date distantFuture() {
    return sys_days(year(2200) / January / 1);
}

std::string dateText(Date date) {
    // Floors rather than truncates, so that the time of day below stays non-negative even before
    // 1970. Anything finer than a millisecond is lost: a date read back can be slightly earlier
    // than the one written.
    const auto milliseconds = floor<std::chrono::milliseconds>(date);
    const auto day = floor<days>(milliseconds);
    const year_month_day calendar(day);
    const hh_mm_ss time(milliseconds - day);
    char text[40];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(calendar.year()),
        static_cast<unsigned>(calendar.month()), static_cast<unsigned>(calendar.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

std::optional<Date> dateFromText(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0, length = 0;
    const std::string copy(text);
    // %n is not counted among the seven conversions and is reached only after the Z matched.
    // Without the Z, length stays 0 and the size check refuses the text, as it does when anything
    // follows the Z.
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ%n", &y, &mo, &d, &h, &mi, &s, &ms,
                    &length) != 7 ||
        static_cast<std::size_t>(length) != copy.size()) {
        return std::nullopt;
    }
    const year_month_day calendar(year(y), month(static_cast<unsigned>(mo)),
                                  day(static_cast<unsigned>(d)));
    // ok() refuses days such as February 30. The signs are checked because %2d also reads "-1";
    // milliseconds need no upper bound, as %3d stops at 999.
    if (!calendar.ok() || h > 23 || mi > 59 || s > 59 || ms < 0 || h < 0 || mi < 0 || s < 0)
        return std::nullopt;
    // The clock's nanoseconds hold only the years 1678 to 2261; the record's dates
    // lie from the epoch to the distant future's year.
    if (calendar.year() < year(1970) || calendar.year() > year(2200)) return std::nullopt;
    return sys_days(calendar) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
}

namespace {

// Nothing unless every entry is a date.
std::optional<CopiedRecord> decoded(const nlohmann::json& stored) {
    if (!stored.is_object()) return std::nullopt;
    CopiedRecord copied;
    for (const auto& [name, value] : stored.items()) {
        if (!value.is_string()) return std::nullopt;
        auto date = dateFromText(value.get<std::string>());
        if (!date) return std::nullopt;
        copied[name] = *date;
    }
    return copied;
}

nlohmann::json encoded(const CopiedRecord& copied) {
    // An explicit object, since an empty record would otherwise be stored as null, which decoded()
    // refuses.
    nlohmann::json record = nlohmann::json::object();
    for (const auto& [name, date] : copied) record[name] = dateText(date);
    return record;
}

}  // namespace

CopiedRecord readCopied(const Defaults& defaults) {
    auto stored = defaults.value(key);
    if (!stored) return {};
    return decoded(*stored).value_or(CopiedRecord{});
}

bool recordCopy(Defaults& defaults, const std::string& name, Date date) {
    return defaults.update(key, [&](nlohmann::json& stored) {
        // An undecodable record is replaced here by one holding just the new entry.
        CopiedRecord copied = decoded(stored).value_or(CopiedRecord{});
        copied[name] = date;
        stored = encoded(copied);
    });
}

bool settleCopies(Defaults& defaults, Date now) {
    return defaults.update(key, [&](nlohmann::json& stored) {
        auto copied = decoded(stored);
        if (!copied) return;
        bool settled = false;
        for (auto& [name, date] : *copied) {
            // Entries in flight equal distantFuture() exactly, so the test must let equality
            // through.
            if (date < distantFuture()) continue;
            date = now;
            settled = true;
        }
        if (settled) stored = encoded(*copied);
    });
}

}  // namespace kestrow
