// Every JSON record that arrives from outside. A record that decodes encodes to
// bytes that decode to the same record, and encoding is canonical: the second
// encoding is the first, byte for byte.

#include <cstdint>

#include "Require.h"
#include "shared/Deployment.h"
#include "shared/Hello.h"
#include "shared/HubState.h"

using namespace kestrow;
using fuzz::require;

namespace {

template <class Record>
void roundTrip(ByteView input) {
    auto record = decodeJSON<Record>(input);
    if (!record) return;
    const Bytes encoded = encodeJSON(*record);
    auto again = decodeJSON<Record>(encoded);
    require(again.has_value(), "an encoded record decodes");
    require(*again == *record, "a record survives encoding");
    require(encodeJSON(*again) == encoded, "encoding is canonical");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    roundTrip<Hello>(input);
    roundTrip<HubState>(input);
    roundTrip<Deployment>(input);
    roundTrip<Build>(input);
    roundTrip<SimDevice>(input);
    return 0;
}
