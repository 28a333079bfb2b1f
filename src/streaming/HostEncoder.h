#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrow {

class SerialQueue;
class Surface;

// What the frame pipeline needs of a video encoder: encode() on the host's queue,
// and every encoded frame back through the output on that queue, with the codec
// configuration when it is a key frame. create() gives the real Encoder; the
// host's tests give one whose frames they release by hand.
class HostEncoder {
public:
    using Payload = std::vector<std::uint8_t>;
    using Output = std::function<void(std::optional<Payload> config, Payload frame)>;
    using Factory = std::function<std::unique_ptr<HostEncoder>(
        int width, int height, std::shared_ptr<SerialQueue> queue, Output output)>;

    virtual ~HostEncoder() = default;

    // The Encoder of that size. Throws kestrow::Error ("Encoder") when none opens.
    static std::unique_ptr<HostEncoder> create(int width, int height,
                                               std::shared_ptr<SerialQueue> queue, Output output);

    virtual void encode(std::shared_ptr<const Surface> surface, bool forceKeyframe) = 0;
    // Frames accepted by encode() and not yet finished.
    virtual int inFlight() const = 0;
    // The longest time from encode() to the frame's finish since the last reset, in milliseconds.
    virtual double slowest() const = 0;
    virtual void resetSlowest() = 0;
};

}  // namespace kestrow
