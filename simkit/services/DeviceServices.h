#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "simkit/protocol/RuntimeProtocol.h"
#include "simkit/protocol/UniqueFd.h"

namespace kestrow::simkit {

// What a program running in a device (the posture agent) reaches of it: virtual
// HID services it dispatches events on, the hinge-angle sensor and the
// notification state. `simctl spawn` puts the address in the program's
// environment (KESTROW_SIMKIT_SERVICES). Calls may come from any thread; angle
// samples arrive on a thread of the connection.
class DeviceServices {
  public:
    // Connects to the services at that socket. Throws std::runtime_error.
    explicit DeviceServices(const std::filesystem::path& socket);
    // Connects to the services named by the environment. Throws std::runtime_error
    // when the program does not run in a device.
    static std::unique_ptr<DeviceServices> fromEnvironment();
    ~DeviceServices();
    DeviceServices(const DeviceServices&) = delete;
    DeviceServices& operator=(const DeviceServices&) = delete;

    // A new virtual HID service; its identifier, or 0 when the device refused it.
    std::uint32_t registerService(std::uint32_t page, std::uint32_t usage, bool builtIn);
    // A vendor-defined event (its payload, for example a control record) on a service.
    bool dispatchVendorEvent(std::uint32_t service, std::uint32_t page, std::uint32_t usage,
                             std::uint32_t version, std::span<const std::uint8_t> payload);
    // A keyboard (button) event on a service.
    bool dispatchKeyboardEvent(std::uint32_t service, std::uint32_t page, std::uint32_t usage,
                               bool down);

    // Hinge-angle samples in degrees, from now on; devices without a hinge send none.
    void startAngleUpdates(std::function<void(double)> handler);

    // The notification state of a name, as notifyutil sets and reads it.
    bool setNotificationState(const std::string& name, std::uint64_t state);
    bool postNotification(const std::string& name);
    std::optional<std::uint64_t> notificationState(const std::string& name);

  private:
    // Sends a request and waits for its answer (Registered or Result).
    std::optional<std::vector<std::uint8_t>> ask(const std::vector<std::uint8_t>& request);
    bool send(const std::vector<std::uint8_t>& packet);
    void readAnswers();

    UniqueFd socket_;
    std::mutex mutex_;
    std::condition_variable answered_;
    std::deque<std::vector<std::uint8_t>> answers_;
    std::function<void(double)> angles_;
    bool closed_ = false;
    std::mutex askMutex_;  // one request in flight, so answers pair with requests
    std::thread reader_;
};

}  // namespace kestrow::simkit
