#pragma once

#include <memory>

#include "streaming/EncoderBackend.h"

namespace kestrow {

class CompressionSession;
class PixelTransfer;

// libavcodec's H.264 encoders (CompressionSession) fed by libyuv's conversion
// (PixelTransfer): NV12 pictures from the session's pool, converted in two bands
// at once on the caller's thread and the transfer's "convert" queue.
class LibavBackend final : public EncoderBackend {
  public:
    // Throws as CompressionSession does.
    LibavBackend(int width, int height);
    ~LibavBackend() override;

    const std::string& name() const override;
    void warmUp(const std::atomic<bool>& frameWaits) override;
    Submitted submit(const ScreenPicture& picture, std::int64_t sequence,
                     bool forceKeyframe) override;
    Received receive() override;

  private:
    const int height_;
    std::unique_ptr<CompressionSession> session_;
    std::unique_ptr<PixelTransfer> transfer_;
};

}  // namespace kestrow
