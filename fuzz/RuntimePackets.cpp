// Every packet of the device runtime's protocol, from either end. A packet that
// decodes as a message is exactly the packet that message encodes to, so no
// packet is read into a message it does not spell, and only one kind takes it.

#include <cstdint>

#include "Require.h"
#include "simkit/protocol/RuntimeProtocol.h"

using namespace kestrow::simkit;
using kestrow::fuzz::require;

namespace {

template <class Message>
int roundTrip(std::span<const std::uint8_t> packet) {
    auto message = decodeAs<Message>(packet);
    if (!message) return 0;
    const std::vector<std::uint8_t> encoded = encode(*message);
    require(std::equal(encoded.begin(), encoded.end(), packet.begin(), packet.end()),
            "a packet is the encoding of what it decodes to");
    require(kindOf(packet) == Message::kind, "a packet decodes as its own kind");
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> packet(data, size);
    int kinds = 0;
#define KESTROW_FUZZ_ROUND_TRIP(Type) kinds += roundTrip<Type>(packet);
    KESTROW_SIMKIT_MESSAGES(KESTROW_FUZZ_ROUND_TRIP)
#undef KESTROW_FUZZ_ROUND_TRIP
    require(kinds <= 1, "at most one kind takes a packet");
    return 0;
}
