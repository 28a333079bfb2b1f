#include "HubTestSupport.h"

#include <fstream>

#include "platform/TransportConnection.h"
#include "shared/JsonCodec.h"
#include "shared/Pairing.h"
#include "support/Patterns.h"
#include "support/TestSupport.h"

namespace kestrow::test {

HubClient::HubClient(std::uint16_t port, const PreSharedKey& key) {
    queue_.sync([&] {
        auto connection = TransportConnection::outgoing("127.0.0.1", port, Pairing::tls(key));
        wire_ = std::make_shared<Wire>(std::move(connection), queue_);
        wire_->onReady = [this] {
            std::lock_guard lock(mutex_);
            ready_ = true;
            changed_.notify_all();
        };
        wire_->onMessage = [this](Kind kind, const Bytes& payload) {
            if (kind != Kind::devices) return;
            auto state = decodeJSON<HubState>(payload);
            if (!state) return;
            std::lock_guard lock(mutex_);
            states_.push_back(std::move(*state));
            changed_.notify_all();
        };
        wire_->onClose = [this](const std::string& reason) {
            std::lock_guard lock(mutex_);
            closed_ = reason;
            changed_.notify_all();
        };
        wire_->start();
    });
}

HubClient::~HubClient() {
    close();
}

void HubClient::close() {
    queue_.sync([this] {
        if (wire_) wire_->close(std::string(Wire::disconnected));
        wire_.reset();
    });
}

bool HubClient::paired(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return ready_ || closed_; }) && ready_;
}

std::optional<HubState> HubClient::state(std::size_t after, std::chrono::milliseconds limit) {
    return stateWhere(
        after, [](const HubState&) { return true; }, limit);
}

std::optional<HubState> HubClient::stateWhere(std::size_t after,
                                              const std::function<bool(const HubState&)>& condition,
                                              std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    std::optional<HubState> found;
    changed_.wait_for(lock, limit, [&] {
        for (std::size_t i = after; i < states_.size(); ++i) {
            if (condition(states_[i])) {
                found = states_[i];
                return true;
            }
        }
        return false;
    });
    return found;
}

std::size_t HubClient::stateCount() {
    std::lock_guard lock(mutex_);
    return states_.size();
}

std::optional<std::string> HubClient::closeReason(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [this] { return closed_.has_value(); });
    return closed_;
}

void HubClient::send(Kind kind, const std::string& payload) {
    queue_.sync([&] {
        if (wire_) wire_->send(kind, toBytes(payload));
    });
}

std::filesystem::path fakeStreamProgram(const std::filesystem::path& record,
                                        std::optional<int> exitStatus, bool stops) {
    const auto program = testRoot() / (exitStatus ? "failing-stream"
                                       : stops    ? "stopping-stream"
                                                  : "stream");
    const std::string file = "'" + record.string() + "'";
    std::ofstream(program) << "#!/bin/sh\n"
                           << "earlier=0\n"
                           << "for p in $(cut -d'|' -f5 " << file << " 2>/dev/null); do\n"
                           << "  [ -e /proc/$p ] && earlier=$((earlier + 1))\n"
                           << "done\n"
                           << "echo \"$1|$KESTROW_HUB|$KESTROW_NAME|$PPID|$$|$earlier\" >> " << file
                           << "\n"
                           << (exitStatus ? "exit " + std::to_string(*exitStatus) + "\n"
                               : stops    ? "kill -STOP $$\n"
                                          : "exec cat >/dev/null\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
}

const SimDevice* deviceOf(const HubState& state, const std::string& name) {
    for (const auto& device : state.devices) {
        if (device.name == name) return &device;
    }
    return nullptr;
}

std::string udidOf(const HubState& state, const std::string& name) {
    const SimDevice* device = deviceOf(state, name);
    return device ? device->id : std::string();
}

int refusedConnections(const std::string& log, const std::string& seconds) {
    int count = 0;
    for (const auto& summary :
         findAll(log, R"(Refused (\d+) connections? in the last )" + seconds + R"( s\n)"))
        count += std::stoi(summary[1]);
    return count;
}

}  // namespace kestrow::test
