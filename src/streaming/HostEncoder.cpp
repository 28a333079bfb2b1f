#include "streaming/HostEncoder.h"

#include "streaming/Encoder.h"

namespace kestrow {

namespace {

class VideoEncoder final : public HostEncoder {
public:
    explicit VideoEncoder(std::shared_ptr<Encoder> encoder) : encoder_(std::move(encoder)) {}

    void encode(std::shared_ptr<const Surface> surface, bool forceKeyframe) override {
        encoder_->encode(std::move(surface), forceKeyframe);
    }
    int inFlight() const override { return encoder_->inFlight(); }
    double slowest() const override { return encoder_->slowest(); }
    void resetSlowest() override { encoder_->resetSlowest(); }

private:
    std::shared_ptr<Encoder> encoder_;
};

}  // namespace

std::unique_ptr<HostEncoder> HostEncoder::create(int width, int height,
                                                 std::shared_ptr<SerialQueue> queue,
                                                 Output output) {
    // Frames in flight keep the Encoder alive after this wrapper is gone; their
    // output then still reaches the owner, which tells old outputs apart itself.
    return std::make_unique<VideoEncoder>(Encoder::create(
        width, height, std::move(queue),
        [output = std::move(output)](Encoder&, std::optional<Encoder::Payload> config,
                                     Encoder::Payload frame) {
            output(std::move(config), std::move(frame));
        }));
}

}  // namespace kestrow
