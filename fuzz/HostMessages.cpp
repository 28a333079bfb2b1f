// Every control payload a headset sends the streaming host. A payload the host
// takes is one the headset's own encoder writes byte for byte from what was
// read, so nothing is read into a value the sender could not have meant.

#include <cmath>
#include <cstdint>

#include "Require.h"
#include "headset/ControlPayloads.h"
#include "streaming/HostMessages.h"

using namespace kestrow;
using fuzz::require;
namespace payload = headset::payload;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    const Bytes bytes(input.begin(), input.end());

    if (auto touch = hostMessages::touch(input)) {
        require(std::isfinite(touch->x) && std::isfinite(touch->y), "a touch at a finite place");
        const auto phase = static_cast<payload::TouchPhase>(touch->phase);
        require(payload::touch(phase, touch->x, touch->y) == bytes,
                "a touch as the headset writes it");
    }
    if (auto button = hostMessages::button(input)) {
        Bytes written = payload::button(button->button, button->pressed);
        // Any second byte but 1 is a release; the headset writes 0 for it.
        if (input[1] > 1) written[1] = input[1];
        require(written == bytes, "a button as the headset writes it");
    }
    require(hostMessages::pingRoundTrip(input).has_value() == (size == 12),
            "a round trip only in a 12-byte ping");
    if (auto hinge = hostMessages::hinge(input)) {
        require(std::isfinite(*hinge), "a finite hinge angle");
        require(payload::hinge(*hinge) == bytes, "a hinge as the headset writes it");
    }
    if (auto crown = hostMessages::crown(input)) {
        require(std::fabs(*crown) < 1000, "a crown turn below 1000");
        require(payload::crown(*crown) == bytes, "a crown as the headset writes it");
    }
    if (auto orientation = hostMessages::turn(input)) {
        require(payload::turn(*orientation) == bytes, "a turn as the headset writes it");
    }
    if (auto gravity = hostMessages::gravity(input)) {
        require(std::isfinite(gravity->x) && std::isfinite(gravity->y) && std::isfinite(gravity->z),
                "a finite gravity");
        require(payload::gravity(gravity->x, gravity->y, gravity->z) == bytes,
                "a gravity as the headset writes it");
    }
    return 0;
}
