/*
 * Passes messages between one browser and a client session to its service. start() checks the wire
 * version and opens the session, ready() answers the browser, and from then on messages flow both
 * ways. `done_` marks the end, whichever side brings it, and keeps `ended` from being called
 * twice.
 */
#include "web/gateway/ServiceRelay.h"

#include <algorithm>

#include "base/Weak.h"
#include "shared/AppVersion.h"
#include "shared/Kind.h"
#include "shared/Wire.h"
#include "web/gateway/RelayedService.h"

namespace kestrow::web {

ServiceRelay::ServiceRelay(SerialQueue& queue, client::SessionSetup setup, Handlers handlers)
    : queue_(queue), setup_(std::move(setup)), handlers_(std::move(handlers)) {}

void ServiceRelay::start(const VersionMessage& browser) {
    queue_.assertCurrent();
    if (session_ || done_) return;
    if (browser.wire != Wire::wireVersion) {
        end(std::string(browser.wire > Wire::wireVersion ? Wire::thisTooOld : Wire::peerTooOld));
        return;
    }
    browserFeatures_ = browser.features;
    setup_.wire.features = featuresFor(browser);
    // The relay owns the session, which holds these handlers; weak references keep the two from
    // holding each other alive.
    session_ = std::make_shared<client::Session>(
        queue_, setup_,
        client::Session::Handlers{
            .ready = weakly(shared_from_this(), [](ServiceRelay& self) { self.ready(); }),
            .message = weakly(shared_from_this(),
                              [](ServiceRelay& self, Kind kind, Bytes payload) {
                                  payload.insert(payload.begin(), toByte(kind));
                                  self.handlers_.toBrowser(std::move(payload));
                              }),
            .ended =
                weakly(shared_from_this(), [](ServiceRelay& self, const client::Ending& ending) {
                    self.end(ending.message);
                })});
    session_->start();
}

void ServiceRelay::ready() {
    queue_.assertCurrent();
    ready_ = true;
    // The service is this build's hub or host (the hub starts the gateway beside itself).
    VersionMessage answer{.wire = Wire::wireVersion, .app = appVersion()};
    // featuresFor() adds viewers even when the browser did not name it, so a feature is reported
    // only if the session uses it and the browser asked for it.
    for (const std::string& name : setup_.wire.features)
        if (session_->uses(name) && std::find(browserFeatures_.begin(), browserFeatures_.end(),
                                              name) != browserFeatures_.end())
            answer.features.push_back(name);
    Bytes message = answer.encode();
    message.insert(message.begin(), toByte(Kind::version));
    handlers_.toBrowser(std::move(message));
}

bool ServiceRelay::carries(std::uint8_t kind, std::size_t payload) const {
    if (kind == toByte(Kind::version)) return false;  // said once, before the relay began
    if (!isFeatureKind(kind)) return kindFromByte(kind).has_value();
    const std::optional<FeatureKind> added = featureKindOf(kind);
    // A feature's message needs that feature in use and a payload within its limit; an unknown
    // feature kind is refused.
    return added && session_->uses(added->feature) && payload <= added->largestPayload;
}

void ServiceRelay::fromBrowser(Bytes message) {
    queue_.assertCurrent();
    if (done_) return;
    // The order matters: `ready_` implies a session, which carries() uses, and the empty check
    // comes before front(). A lone kind byte has a payload of 0.
    if (!ready_ || message.empty() || !carries(message.front(), message.size() - 1)) {
        end(std::string(Wire::badMessage));
        return;
    }
    session_->send(static_cast<Kind>(message.front()), ByteView(message).subspan(1));
}

void ServiceRelay::close() {
    queue_.assertCurrent();
    // Set before the session closes, so that an ending it reports finds the relay done and `ended`
    // stays uncalled.
    done_ = true;
    if (session_) session_->close();
}

void ServiceRelay::end(const std::string& reason) {
    queue_.assertCurrent();
    if (done_) return;
    // Marked first, so an ending reported while the session closes cannot call the handler again.
    done_ = true;
    if (session_) session_->close();
    handlers_.ended(reason);
}

}  // namespace kestrow::web
