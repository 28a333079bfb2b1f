/*
 * Makes a ServiceRelay for each browser and hands the caller a link that turns calls into jobs on
 * the one relay queue. The relay is started, fed and closed there, so its state needs no lock;
 * this relies on the queue running jobs in the order they were posted.
 */
#include "web/gateway/Relays.h"

#include "base/SerialQueue.h"
#include "client/Discovery.h"
#include "shared/ControlMessages.h"
#include "shared/Pairing.h"
#include "web/gateway/RelayedService.h"
#include "web/gateway/ServiceRelay.h"

namespace kestrow::web {

namespace {

class QueuedLink : public ServiceLink {
  public:
    QueuedLink(std::shared_ptr<SerialQueue> queue, std::shared_ptr<ServiceRelay> relay)
        : queue_(std::move(queue)), relay_(std::move(relay)) {}
    ~QueuedLink() override {
        // The link's reference moves into the job, so the relay is closed, and let go by the link,
        // on its own queue.
        queue_->post([relay = std::move(relay_)] { relay->close(); });
    }

    void send(Bytes message) override {
        queue_->post([relay = relay_, message = std::move(message)]() mutable {
            relay->fromBrowser(std::move(message));
        });
    }

  private:
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<ServiceRelay> relay_;
};

}  // namespace

struct Relays::Parts {
    // Shared with the lookups of its discovery, which may answer after a relay ends.
    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>("relay");
    client::SessionSetup session;
    std::string hubName;
};

Relays::Relays(const PreSharedKey& key, std::string hubName) : parts_(std::make_unique<Parts>()) {
    parts_->session.discovery = client::Discovery::standard(parts_->queue);
    parts_->session.tls = Pairing::tls(key);
    parts_->hubName = std::move(hubName);
}

Relays::~Relays() {
    // The empty job waits for work queued earlier, such as the close of a dropped link, before the
    // parts go.
    parts_->queue->sync([] {});
}

bool Relays::serves(std::string_view service) const {
    return serviceTarget(service, parts_->hubName).has_value();
}

std::unique_ptr<ServiceLink> Relays::connect(std::string_view service, ByteView version,
                                             Handlers handlers) {
    client::SessionSetup setup = parts_->session;
    // value() throws for a service that serves() would turn down, so check that first.
    setup.target = serviceTarget(service, parts_->hubName).value();
    auto relay = std::make_shared<ServiceRelay>(
        *parts_->queue, std::move(setup),
        ServiceRelay::Handlers{std::move(handlers.toBrowser), std::move(handlers.ended)});
    // Decoded here, not in the job: `version` is only a view, and its bytes may be gone when the
    // job runs.
    parts_->queue->post(
        [relay, browser = VersionMessage::decode(version)] { relay->start(browser); });
    return std::make_unique<QueuedLink>(parts_->queue, std::move(relay));
}

}  // namespace kestrow::web
