#include "streaming/Encoder.h"

#include <algorithm>
#include <utility>

#include "base/SerialQueue.h"
#include "log/Log.h"
#include "streaming/EncoderBackend.h"

namespace kestrow {

std::shared_ptr<Encoder> Encoder::create(int width, int height, std::shared_ptr<SerialQueue> queue,
                                         std::weak_ptr<EncodedSink> sink, Settings settings) {
    // Opened on its own queue: the library's threads start as it opens and take the
    // name of the thread that opens it.
    auto work = std::make_unique<SerialQueue>("encoder");
    auto backend = work->sync([&] {
        return settings.openBackend ? settings.openBackend(width, height)
                                    : EncoderBackend::open(width, height);
    });
    log("Encoding " + std::to_string(width) + "×" + std::to_string(height) + " with " +
        backend->name());
    std::shared_ptr<Encoder> encoder(new Encoder(std::move(queue), std::move(sink),
                                                 std::move(settings), std::move(backend),
                                                 std::move(work)));
    // The warm-up holds no reference: an owner that lets go at once (a host released
    // right after it started) ends the encoder on its own side, where the release
    // stops the work queue after the warm-up under way, before anything the warm-up
    // uses goes. Held here, the last reference would drop on the encoder's own
    // thread, which would then be left running detached while the process ends.
    encoder->work_->post([backend = encoder->backend_.get(), waits = encoder->frameWaits_] {
        backend->warmUp(*waits);
    });
    return encoder;
}

Encoder::Encoder(std::shared_ptr<SerialQueue> queue, std::weak_ptr<EncodedSink> sink,
                 Settings settings, std::unique_ptr<EncoderBackend> backend,
                 std::unique_ptr<SerialQueue> work)
    : queue_(std::move(queue)),
      sink_(std::move(sink)),
      settings_(std::move(settings)),
      encoderName_(backend->name()),
      backend_(std::move(backend)),
      work_(std::move(work)) {}

Encoder::~Encoder() = default;

void Encoder::encode(std::shared_ptr<const ScreenPicture> picture, bool forceKeyframe) {
    queue_->assertCurrent();
    ++inFlight_;
    frameWaits_->store(true, std::memory_order_relaxed);
    auto start = Clock::now();
    work_->post([self = shared_from_this(), picture = std::move(picture), forceKeyframe, start] {
        self->submit(*picture, forceKeyframe, start);
    });
}

void Encoder::submit(const ScreenPicture& screen, bool forceKeyframe, Clock::time_point start) {
    EncoderBackend::Submitted submitted;
    if (int status = settings_.submissionStatus ? settings_.submissionStatus() : 0; status != 0)
        submitted = {EncoderBackend::Submission::refused, status};
    else
        submitted = backend_->submit(screen, nextSequence_, forceKeyframe);
    switch (submitted.result) {
        case EncoderBackend::Submission::accepted:
            submitted_.push_back({nextSequence_++, start});
            collect();
            return;
        case EncoderBackend::Submission::notCopied:
            log("Could not copy a frame");
            break;
        case EncoderBackend::Submission::refused:
            log("Encoder refused a frame: " + std::to_string(submitted.status));
            break;
    }
    finish(start, std::nullopt, std::nullopt);
}

// Encoders here give each frame back before taking the next (no reordering, no
// lookahead); one that holds a frame longer returns it on a later call.
void Encoder::collect() {
    using Kind = EncoderBackend::Received::Kind;
    while (!submitted_.empty()) {
        auto received = backend_->receive();
        if (received.kind == Kind::pending) return;
        if (received.kind == Kind::failed) {
            drop(received.status, 0);
            continue;
        }
        // Frames the encoder passed over without a packet were dropped by it; packets
        // older than the oldest frame waiting (the warm-up's) are passed over here.
        while (!submitted_.empty() && submitted_.front().sequence < received.sequence) drop(0, 0);
        if (submitted_.empty() || submitted_.front().sequence != received.sequence) continue;
        if (received.frame.empty() || received.damaged) {
            drop(0, received.flags);
            continue;
        }
        auto start = submitted_.front().start;
        submitted_.pop_front();
        finish(start, std::move(received.config), std::move(received.frame));
    }
}

void Encoder::drop(int status, int flags) {
    log("Encoder dropped a frame (status " + std::to_string(status) + ", flags " +
        std::to_string(flags) + ")");
    auto start = submitted_.front().start;
    submitted_.pop_front();
    finish(start, std::nullopt, std::nullopt);
}

void Encoder::finish(Clock::time_point start, std::optional<Payload> config,
                     std::optional<Payload> frame) {
    queue_->post([self = shared_from_this(), start, config = std::move(config),
                  frame = std::move(frame)]() mutable {
        --self->inFlight_;
        auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        self->slowest_ = std::max(self->slowest_, elapsed);
        if (!frame) return;
        if (auto sink = self->sink_.lock())
            sink->encoded(*self, std::move(config), std::move(*frame));
    });
}

}  // namespace kestrow
