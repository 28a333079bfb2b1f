// The frame pipeline of Host: which screen is streamed at what size, when a
// screen update becomes a frame, and the statistics line.

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/Log.h"
#include "platform/Weak.h"
#include "shared/Error.h"
#include "streaming/Host.h"

namespace kestrow {

namespace {

constexpr int networkLimit = 4;  // unfinished sends at which updates are skipped
constexpr int encoderLimit = 2;  // frames in the encoder at which updates are skipped
constexpr double areaLimit = 3'600'000;
constexpr double targetPixelsPerMillimetre = 12;
constexpr std::uint32_t secondDisplayFlag = 0x40000000;

int evenPart(double value) {
    return static_cast<int>(value) & ~1;
}

}  // namespace

std::pair<int, int> Host::videoSize() const {
    auto [width, height] = bridge_->pixelSize();
    double scale = 1;
    if (width * height > areaLimit) {
        const double pixelsPerMillimetre = width / (display_.physicalSize.front() * 25.4);
        scale = std::min(targetPixelsPerMillimetre / pixelsPerMillimetre, 1.0);
    }
    return {evenPart(width * scale), evenPart(height * scale)};
}

void Host::show(const Display& display) {
    if (touchIsDown_) lift();
    const double width = display.nativeSize.at(0);
    const double height = display.nativeSize.at(1);
    const std::uint32_t target = hasTwoScreens_ ? display.displayId | secondDisplayFlag : 0;
    if (!bridge_->selectScreenOfSize(width, height, target)) {
        throw Error("Host", 1, "Screen " + std::to_string(display.displayId) + " has no picture");
    }
    // The display and the encoder change together: when no encoder can be made for
    // the new screen, the old display stays current, so the next screen check tries
    // again instead of leaving the stream on an encoder whose output is ignored.
    const Display previous = std::exchange(display_, display);
    const std::uint64_t generation = encoderGeneration_ + 1;
    try {
        auto [videoWidth, videoHeight] = videoSize();
        encoder_ = settings_.makeEncoder(
            videoWidth, videoHeight, queue_,
            weakly(shared_from_this(),
                   [generation](Host& host, std::optional<HostEncoder::Payload> config,
                                HostEncoder::Payload frame) {
                       host.encoded(generation, std::move(config), std::move(frame));
                   }));
    } catch (...) {
        display_ = previous;
        throw;
    }
    encoderGeneration_ = generation;
}

void Host::watchScreen() {
    bridge_->startOnQueue(
        *queue_, weakly(shared_from_this(), [](Host& host, std::shared_ptr<Surface> surface) {
            host.draw(std::move(surface), false);
        }));
}

void Host::drawCurrent() {
    if (auto surface = bridge_->currentSurface()) draw(std::move(surface), true);
}

void Host::draw(std::shared_ptr<Surface> surface, bool isSettle) {
    if (!client_) return;
    if (!isSettle) {
        // A burst of updates ends with one more picture after the last, which
        // brings the headset up to date even when the last update was skipped.
        settle_.cancel();
        settle_ = queue_->after(settings_.settleDelay,
                                weakly(shared_from_this(), [](Host& host) { host.drawCurrent(); }));
    }
    if (client_->pending() >= networkLimit) {
        ++statistics_.skippedByNetwork;
    } else if (encoder_->inFlight() >= encoderLimit) {
        ++statistics_.skippedByEncoder;
    } else {
        encoder_->encode(std::move(surface), needsKeyframe_);
    }
    // Until a configuration has gone out, keep asking: a headset that connected to
    // a still screen gets its first picture this way. One retry waits at a time.
    if (needsKeyframe_ && !keyframeRetry_) {
        keyframeRetry_ =
            queue_->after(settings_.keyframeRetry, weakly(shared_from_this(), [](Host& host) {
                              host.keyframeRetry_.reset();
                              if (host.needsKeyframe_) host.drawCurrent();
                          }));
    }
}

void Host::encoded(std::uint64_t generation, std::optional<HostEncoder::Payload> config,
                   HostEncoder::Payload frame) {
    if (generation != encoderGeneration_ || !client_) return;
    if (needsKeyframe_) {
        if (!config) return;  // not decodable on its own
        needsKeyframe_ = false;
    }
    if (config) client_->send(Kind::config, *config);
    client_->send(Kind::frame, frame);
    ++statistics_.sent;
    statistics_.bytes += static_cast<std::int64_t>(frame.size());
}

void Host::checkScreen() {
    if (isCheckingScreen_) return;
    isCheckingScreen_ = true;
    tools_->post([weak = weak_from_this(), queue = queue_, udid = bridge_->udid()] {
        std::optional<Display> active;
        for (auto& display : Display::all(udid)) {
            if (display.active == true) {
                active = std::move(display);
                break;
            }
        }
        queue->post([weak, active = std::move(active)] {
            if (auto host = weak.lock()) host->screenChecked(active);
        });
    });
}

void Host::screenChecked(std::optional<Display> active) {
    isCheckingScreen_ = false;
    if (!active || active->displayId == display_.displayId) return;
    try {
        show(*active);
    } catch (const Error& error) {
        log(error.what());
        return;
    }
    log("Now showing screen " + std::to_string(active->displayId));
    watchScreen();
    if (auto client = client_) greet(*client);
}

void Host::reportStatistics() {
    if (!client_) return;
    const Statistics& s = statistics_;
    // A quiet period keeps its worst round trip and encode time for the next.
    if (s.sent + s.skippedByEncoder + s.skippedByNetwork == 0 && s.roundTrip <= 100) return;
    log(statisticsLine(s, encoder_->slowest(), settings_.statisticsPeriod));
    statistics_ = {};
    encoder_->resetSlowest();
}

std::string Host::statisticsLine(const Statistics& s, double slowestEncode,
                                 std::chrono::milliseconds period) {
    const double seconds = std::chrono::duration<double>(period).count();
    char line[200];
    std::snprintf(line, sizeof line,
                  "%.0f fps, %.1f Mbit/s, skipped: %d encoder %d network, worst encode %.0f ms, "
                  "worst round trip %.0f ms",
                  s.sent / seconds, static_cast<double>(s.bytes) * 8 / (seconds * 1'000'000),
                  s.skippedByEncoder, s.skippedByNetwork, slowestEncode,
                  static_cast<double>(s.roundTrip));
    return line;
}

}  // namespace kestrow
