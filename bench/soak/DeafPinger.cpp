#include "DeafPinger.h"

#include "base/BigEndian.h"
#include "shared/AppVersion.h"
#include "shared/Wire.h"

namespace kestrow::bench {

namespace {

constexpr int mostUnderWay = 2;

// A frame whose header announces `announced` bytes and which carries `length`.
Bytes frame(Kind kind, std::size_t length, std::size_t announced) {
    Bytes bytes;
    appendBigEndian32(bytes, static_cast<std::uint32_t>(announced));
    bytes.push_back(toByte(kind));
    bytes.resize(bytes.size() + length, 0x5A);
    return bytes;
}

}  // namespace

DeafPinger::DeafPinger(SerialQueue& queue, Plan plan)
    : queue_(queue), plan_(std::move(plan)), pace_(queue.context()), deadline_(queue.context()) {
    queue_.sync([this] {
        started_ = std::chrono::steady_clock::now();
        ping_ = frame(plan_.kind, plan_.payload, plan_.announced.value_or(plan_.payload));
        connection_ = TransportConnection::outgoing("127.0.0.1", plan_.port, plan_.tls);
        connection_->setStateHandler(
            [this](Connection::State state, const std::optional<NetworkError>&) {
                if (state == Connection::State::ready) secured();
                if (state == Connection::State::failed || state == Connection::State::cancelled)
                    stop(true);
            });
        connection_->start(queue_);
        deadline_.expires_after(plan_.limit);
        deadline_.async_wait([this](const asio::error_code& error) {
            if (!error) stop(false);
        });
    });
}

DeafPinger::~DeafPinger() {
    queue_.sync([this] {
        stop(false);
        alive_.reset();
    });
}

void DeafPinger::secured() {
    if (plan_.kind != Kind::version) {
        const std::string version = std::to_string(Wire::wireVersion) + " " + appVersion();
        Bytes bytes = frame(Kind::version, version.size(), version.size());
        std::copy(version.begin(), version.end(),
                  bytes.end() - static_cast<std::ptrdiff_t>(version.size()));
        connection_->send({bytes, {}, {}}, [](Bytes, const std::optional<NetworkError>&) {});
    }
    tick();
}

void DeafPinger::tick() {
    if (!connection_) return;
    if (underWay_ < mostUnderWay && handed_ < plan_.count) sendOne();
    if (handed_ >= plan_.count && underWay_ == 0) {
        if (!plan_.announced) stop(false);  // an unfinished frame is held until the limit
        return;
    }
    pace_.expires_after(plan_.every);
    pace_.async_wait([this](const asio::error_code& error) {
        if (!error) tick();
    });
}

void DeafPinger::sendOne() {
    ++underWay_;
    ++handed_;
    connection_->send({ping_, {}, {}}, [this, alive = std::weak_ptr<bool>(alive_)](
                                           Bytes, const std::optional<NetworkError>& error) {
        if (alive.expired()) return;
        --underWay_;
        if (error) {
            stop(true);
            return;
        }
        ++sent_;
    });
}

void DeafPinger::stop(bool ended) {
    if (!connection_) return;
    pace_.cancel();
    deadline_.cancel();
    auto connection = std::move(connection_);
    connection->setStateHandler(nullptr);
    connection->cancel();
    std::lock_guard lock(mutex_);
    outcome_ = Outcome{
        .sent = sent_,
        .ended = ended,
        .seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count()};
    over_.notify_all();
}

DeafPinger::Outcome DeafPinger::finish() {
    std::unique_lock lock(mutex_);
    over_.wait(lock, [this] { return outcome_.has_value(); });
    return *outcome_;
}

}  // namespace kestrow::bench
