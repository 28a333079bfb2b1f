#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Defaults.h"

namespace kestrow {

using Date = std::chrono::system_clock::time_point;

// The hub's own copies of apps, so that they are not offered as new builds: the
// key is a target simulator's id immediately followed by the app's bundle id,
// the value the distant future while the copy is in flight, else the time it
// finished plus one second. Kept in the defaults under "copied" as text -> date.
using CopiedRecord = std::map<std::string, Date>;

// Far beyond any app's date: the start of 2200 (later years do not fit the
// clock's nanoseconds).
Date distantFuture();

// The record in the defaults; a missing entry, or one that is not entirely a
// dictionary of dates, reads as an empty record.
CopiedRecord readCopied(const Defaults& defaults);
// Sets one entry in the defaults' record, keeping the others as they are there
// now (another hub's copy may have finished since this one read it). False when
// the defaults could not be written.
bool recordCopy(Defaults& defaults, const std::string& key, Date date);
// Copies left in flight by a hub that is gone (quit, or replaced by a new code,
// in mid-copy) count as done at `now`, so that the target's own later builds are
// offered again. False when the defaults could not be written.
bool settleCopies(Defaults& defaults, Date now);

// Dates as the defaults hold them: ISO 8601 in UTC with milliseconds,
// "2026-12-14T09:30:05.250Z".
std::string dateText(Date date);
std::optional<Date> dateFromText(std::string_view text);

}  // namespace kestrow
