#include "StreamViewer.h"

#include "client/Picture.h"
#include "shared/DeviceInputMessages.h"
#include "shared/Pairing.h"
#include "simkit/stamp/FrameStamp.h"

namespace kestrow::bench {

StreamViewer::StreamViewer(std::uint16_t port, const PreSharedKey& key,
                           std::vector<std::string> features)
    : wire_(queue_, port, Pairing::tls(key),
            {.ready = nullptr,
             .message = [this](Kind kind, const Bytes& payload) { take(kind, payload); },
             .closed =
                 [this](const std::string&) {
                     std::lock_guard lock(mutex_);
                     closed_ = true;
                     changed_.notify_all();
                 }},
            {.features = std::move(features)}) {}

void StreamViewer::take(Kind kind, const Bytes& payload) {
    if (kind == Kind::hello) {
        std::lock_guard lock(mutex_);
        if (!hello_) hello_ = Clock::now();
        changed_.notify_all();
        return;
    }
    if (kind == Kind::config) {
        decoder_.configure(payload);
        return;
    }
    if (kind == Kind::clipboard) {
        if (auto clipboard = ClipboardMessage::decode(payload)) {
            std::lock_guard lock(mutex_);
            clipboards_.emplace_back(std::move(clipboard->text), Clock::now());
            changed_.notify_all();
        }
        return;
    }
    if (kind != Kind::frame) return;
    std::shared_ptr<const client::Picture> picture;
    if (decoder_.configured()) picture = decoder_.decode(payload).picture;
    std::optional<double> latency;
    if (picture) {
        auto stamp = stamp::read(picture->luma(), picture->width(), picture->height(),
                                 picture->lumaStride(), stamp::Pixels::luma);
        if (stamp && stamp->frame != lastStamp_) {
            lastStamp_ = stamp->frame;
            latency =
                static_cast<double>(stamp::elapsedSince(*stamp, stamp::nowMicroseconds())) / 1000;
        }
    }
    std::lock_guard lock(mutex_);
    ++tally_.frames;
    tally_.bytes += payload.size();
    if (!picture) return;
    ++tally_.pictures;
    if (latency) tally_.latencies.push_back(*latency);
    if (!firstPicture_) {
        firstPicture_ = Clock::now();
        changed_.notify_all();
    }
}

StreamViewer::Tally StreamViewer::tally() {
    std::lock_guard lock(mutex_);
    return tally_;
}

StreamViewer::Tally StreamViewer::restart() {
    std::lock_guard lock(mutex_);
    return std::exchange(tally_, {});
}

std::optional<StreamViewer::Clock::time_point> StreamViewer::hello(
    std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [this] { return hello_ || closed_; });
    return hello_;
}

std::optional<StreamViewer::Clock::time_point> StreamViewer::firstPicture(
    std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [this] { return firstPicture_ || closed_; });
    return firstPicture_;
}

std::optional<double> StreamViewer::helloToFirstPicture(std::chrono::milliseconds limit) {
    auto picture = firstPicture(limit);
    std::lock_guard lock(mutex_);
    if (!picture || !hello_) return std::nullopt;
    return std::chrono::duration<double, std::milli>(*picture - *hello_).count();
}

std::optional<StreamViewer::Clock::time_point> StreamViewer::clipboard(
    const std::string& text, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    std::optional<Clock::time_point> arrived;
    changed_.wait_for(lock, limit, [&] {
        for (const auto& [got, at] : clipboards_)
            if (got == text) arrived = at;
        return arrived || closed_;
    });
    return arrived;
}

}  // namespace kestrow::bench
