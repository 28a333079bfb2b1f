#pragma once

#include "base/Bytes.h"

// The services a browser may name in its start (ADa): "hub", or "host " followed by
// a simulator's UDID, shaped like a UUID (8-4-4-4-12 hex digits, either case).
namespace kestrow::web {

// Exactly one of those forms. Both are ASCII, so a name that is no well-formed UTF-8
// is never one.
bool isServiceName(ByteView ada);

}  // namespace kestrow::web
