#include "simkit/services/DeviceServices.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "simkit/protocol/SeqPacket.h"

namespace kestrow::simkit {

DeviceServices::DeviceServices(const std::filesystem::path& socket) {
    std::error_code error;
    socket_ = connectTo(socket, error);
    if (!socket_)
        throw std::runtime_error("Could not reach the device's services at " + socket.string() +
                                 ": " + error.message());
    if (!send(encode(Hello{}))) throw std::runtime_error("The device's services do not answer.");
    ReceivedPacket packet;
    Welcome welcome;
    if (receivePacket(socket_.get(), packet, true) != 1 || !decode(packet.bytes, welcome) ||
        welcome.version != kProtocolVersion) {
        throw std::runtime_error(
            "The device's services speak another version of the kit's protocol.");
    }
    reader_ = std::thread([this] { readAnswers(); });
}

std::unique_ptr<DeviceServices> DeviceServices::fromEnvironment() {
    const char* address = std::getenv(kServicesVariable);
    if (!address || !*address)
        throw std::runtime_error(std::string("Not running in a device: ") + kServicesVariable +
                                 " is not set.");
    return std::make_unique<DeviceServices>(address);
}

DeviceServices::~DeviceServices() {
    ::shutdown(socket_.get(), SHUT_RDWR);
    if (reader_.joinable()) reader_.join();
}

void DeviceServices::readAnswers() {
    ReceivedPacket packet;
    while (receivePacket(socket_.get(), packet, true) == 1) {
        Angle angle;
        if (decode(packet.bytes, angle)) {
            std::function<void(double)> handler;
            {
                std::lock_guard lock(mutex_);
                handler = angles_;
            }
            if (handler) handler(angle.degrees);
            continue;
        }
        auto kind = kindOf(packet.bytes);
        if (kind == Kind::registered || kind == Kind::result) {
            std::lock_guard lock(mutex_);
            answers_.push_back(packet.bytes);
            answered_.notify_all();
        }
    }
    std::lock_guard lock(mutex_);
    closed_ = true;
    answered_.notify_all();
}

bool DeviceServices::send(const std::vector<std::uint8_t>& packet) {
    return sendPacket(socket_.get(), packet, {}, true) == 0;
}

std::optional<std::vector<std::uint8_t>> DeviceServices::ask(
    const std::vector<std::uint8_t>& request) {
    std::lock_guard one(askMutex_);
    if (!send(request)) return std::nullopt;
    std::unique_lock lock(mutex_);
    answered_.wait(lock, [&] { return !answers_.empty() || closed_; });
    if (answers_.empty()) return std::nullopt;
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

std::uint32_t DeviceServices::registerService(std::uint32_t page, std::uint32_t usage,
                                              bool builtIn) {
    auto answer = ask(encode(RegisterService{page, usage, builtIn}));
    Registered registered;
    return answer && decode(*answer, registered) ? registered.serviceId : 0;
}

bool DeviceServices::dispatchVendorEvent(std::uint32_t service, std::uint32_t page,
                                         std::uint32_t usage, std::uint32_t version,
                                         std::span<const std::uint8_t> payload) {
    return send(encode(Dispatch{
        service, Dispatch::vendorEvent, page, usage, version, {payload.begin(), payload.end()}}));
}

bool DeviceServices::dispatchKeyboardEvent(std::uint32_t service, std::uint32_t page,
                                           std::uint32_t usage, bool down) {
    return send(
        encode(Dispatch{service, Dispatch::keyboardEvent, page, usage, down ? 1u : 0u, {}}));
}

void DeviceServices::startAngleUpdates(std::function<void(double)> handler) {
    {
        std::lock_guard lock(mutex_);
        angles_ = std::move(handler);
    }
    send(encode(WatchAngles{}));
}

bool DeviceServices::setNotificationState(const std::string& name, std::uint64_t state) {
    auto answer = ask(encode(Command{{"notifyutil", "-s", name, std::to_string(state)}}));
    Result result;
    return answer && decode(*answer, result) && result.status == 0;
}

bool DeviceServices::postNotification(const std::string& name) {
    auto answer = ask(encode(Command{{"notifyutil", "-p", name}}));
    Result result;
    return answer && decode(*answer, result) && result.status == 0;
}

std::optional<std::uint64_t> DeviceServices::notificationState(const std::string& name) {
    auto answer = ask(encode(Command{{"notifyutil", "-g", name}}));
    Result result;
    if (!answer || !decode(*answer, result) || result.status != 0) return std::nullopt;
    // "<name> <state>\n"
    auto space = result.out.rfind(' ');
    std::uint64_t state = 0;
    if (space == std::string::npos) return std::nullopt;
    auto [end, error] = std::from_chars(result.out.data() + space + 1,
                                        result.out.data() + result.out.size(), state);
    if (error != std::errc()) return std::nullopt;
    return state;
}

}  // namespace kestrow::simkit
