// Input injection of Host: touches, hardware buttons, rotation, and the posture
// agent of a foldable device.

#include <bit>
#include <cstdio>

#include "app/Log.h"
#include "app/XcodeTools.h"
#include "platform/Weak.h"
#include "shared/Error.h"
#include "streaming/DuoHelper.h"
#include "streaming/Host.h"

namespace kestrow {

namespace {

struct Usage {
    std::uint32_t page;
    std::uint32_t usage;
};

// Every button but the home button of a device that is not a watch, which takes
// the simulator's own button message instead.
Usage usageOf(SimButton button, bool isWatch) {
    switch (button) {
        case SimButton::home:
            return {0x0C, 0x40};
        case SimButton::power:
            return {0x0C, 0x30};
        case SimButton::volumeUp:
            return {0x0C, 0xE9};
        case SimButton::volumeDown:
            return {0x0C, 0xEA};
        case SimButton::action:
            return isWatch ? Usage{0xFF01, 0x200} : Usage{0x0B, 0x2D};
        case SimButton::camera:
            return {0xFF00, 0x66};
        case SimButton::crown:
            return {0x0C, 0x40};
        case SimButton::side:
            return {0x0C, 0x95};
    }
    return {0, 0};
}

const char* caseName(SimButton button) {
    switch (button) {
        case SimButton::home:
            return "home";
        case SimButton::power:
            return "power";
        case SimButton::volumeUp:
            return "volumeUp";
        case SimButton::volumeDown:
            return "volumeDown";
        case SimButton::action:
            return "action";
        case SimButton::camera:
            return "camera";
        case SimButton::crown:
            return "crown";
        case SimButton::side:
            return "side";
    }
    return "";
}

const char* agentName(SimOrientation orientation) {
    switch (orientation) {
        case SimOrientation::portrait:
            return "portrait";
        case SimOrientation::portraitUpsideDown:
            return "pud";
        case SimOrientation::landscapeLeft:
            return "landscape-left";
        case SimOrientation::landscapeRight:
            return "landscape-right";
    }
    return "";
}

}  // namespace

bool Host::isWatch() const {
    return model_.starts_with("Apple-Watch");
}

void Host::touch(TouchPhase phase, double x, double y) {
    // The simulator sees an earlier touch end before anything new begins.
    if (lifting_) lift();
    const auto now = std::chrono::steady_clock::now();
    if (phase == TouchPhase::up && touchIsDown_ && now - touchStart_ < settings_.minimumTouch) {
        // A quick tap lasts the minimum time and ends where the finger left.
        lastTouch_ = {x, y};
        lifting_ = queue_->after(touchStart_ + settings_.minimumTouch - now,
                                 weakly(shared_from_this(), [](Host& host) { host.lift(); }));
        return;
    }
    send(phase, x, y);
    // Counted from when the simulator has the touch, so that it holds the touch for
    // at least the minimum time.
    if (phase == TouchPhase::down) touchStart_ = std::chrono::steady_clock::now();
}

void Host::send(TouchPhase phase, double x, double y) {
    if (phase != TouchPhase::moved) {
        char line[80];
        std::snprintf(line, sizeof line, "touch %s %.3f, %.3f",
                      phase == TouchPhase::down ? "down" : "up", x, y);
        log(line);
    }
    touchIsDown_ = phase != TouchPhase::up;
    lastTouch_ = {x, y};
    bridge_->touch(static_cast<int>(phase), x, y);
}

void Host::lift() {
    if (lifting_) lifting_->cancel();
    lifting_.reset();
    send(TouchPhase::up, lastTouch_.first, lastTouch_.second);
}

void Host::press(SimButton button, bool pressed) {
    if (held_.contains(button) == pressed) return;  // a repeat, or a release of a button not held
    if (pressed) {
        held_.insert(button);
        log(caseName(button));
    } else {
        held_.erase(button);
    }
    if (button == SimButton::home && !isWatch()) {
        bridge_->button(0, pressed);
        return;
    }
    const Usage usage = usageOf(button, isWatch());
    if (duo_) {
        duo_->send((pressed ? "down " : "up ") + std::to_string(usage.page) + " " +
                   std::to_string(usage.usage));
    } else {
        bridge_->usage(usage.usage, usage.page, pressed);
    }
}

void Host::turnTo(SimOrientation orientation) {
    if (duo_) {
        duo_->send(std::string("turn ") + agentName(orientation));
        return;
    }
    // One command at a time: a running one picks up the newest wish when it ends.
    const bool isRunning = wantedOrientation_.has_value();
    wantedOrientation_ = orientation;
    if (!isRunning) sendOrientation(orientation);
}

void Host::sendOrientation(SimOrientation orientation) {
    ToolCall call = devicectl::setOrientation(bridge_->udid(), std::string(toText(orientation)));
    call.limit = settings_.orientationLimit;
    tools_->post([weak = weak_from_this(), queue = queue_, call = std::move(call), orientation] {
        XcrunResult result = call.run();
        queue->post([weak, orientation, result = std::move(result)] {
            if (auto host = weak.lock()) host->orientationSent(orientation, result);
        });
    });
}

void Host::orientationSent(SimOrientation orientation, const XcrunResult& result) {
    if (result.error) log("devicectl: " + *result.error);
    if (wantedOrientation_ == orientation) {
        wantedOrientation_.reset();
    } else if (wantedOrientation_) {
        sendOrientation(*wantedOrientation_);
    }
}

void Host::startDuo(bool reset) {
    try {
        duo_ =
            DuoHelper::start(bridge_->udid(), *queue_,
                             weakly(shared_from_this(),
                                    [](Host& host, float degrees) { host.hingeReported(degrees); }),
                             settings_.agent);
    } catch (const Error& error) {
        log(error.what());
        return;
    }
    if (reset) {
        // The repaired input daemon restarted the home screen; the hinge starts over.
        hingeResetTimer_ =
            queue_->after(settings_.hingeReset, weakly(shared_from_this(), [](Host& host) {
                              if (host.duo_) host.duo_->send("angle 0");
                          }));
    }
    screenTimer_ = queue_->every(settings_.screenCheckFirst, settings_.screenCheckPeriod,
                                 weakly(shared_from_this(), [](Host& host) {
                                     if (host.client_) host.checkScreen();
                                 }));
}

void Host::hingeReported(float degrees) {
    hinge_ = degrees;
    sendHinge();
    // Folding may switch the active display; one more check follows the last report.
    checkScreen();
    recheck_.cancel();
    recheck_ = queue_->after(settings_.hingeRecheck,
                             weakly(shared_from_this(), [](Host& host) { host.checkScreen(); }));
}

void Host::sendHinge() {
    if (!client_) return;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(hinge_);
    const std::uint8_t payload[4] = {
        static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
        static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
    client_->send(Kind::hinge, payload);
}

}  // namespace kestrow
