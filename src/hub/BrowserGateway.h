#pragma once

#include <asio/posix/stream_descriptor.hpp>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/SerialQueue.h"
#include "base/Timer.h"
#include "hub/HubStatus.h"
#include "shared/TlsSettings.h"

namespace kestrow {

class ChildProcess;

struct BrowserGatewaySettings {
    std::filesystem::path program;  // kestrow-web
    std::string name;               // the hub's announced name, KESTROW_NAME
    std::string hostName;           // what "<host name>.local" in the address is made of
    // A gateway that ended by itself starts again this long after its last start.
    std::chrono::milliseconds restartWait{60000};
};

// The hub's browser gateway while browser access is on: a child of the hub's,
// its input a pipe that stays open with the hub, the key in an inherited pipe
// (never its environment or arguments), KESTROW_NAME the hub's name. Its one line
// of output becomes the address and certificate fingerprint it listens with, or
// the sentence of why it could not start. When it ends by itself, that is its
// problem ("Browser access stopped (exit N)." or its own sentence), and it starts
// again at most once per restartWait. Turning it off, or releasing the gateway,
// ends the child. Everything, the destructor too, on the owner's queue; onChange
// after every change of status().
class BrowserGateway : public std::enable_shared_from_this<BrowserGateway> {
  public:
    using Settings = BrowserGatewaySettings;

    BrowserGateway(std::shared_ptr<SerialQueue> queue, Settings settings, const PreSharedKey& key);
    ~BrowserGateway();
    BrowserGateway(const BrowserGateway&) = delete;
    BrowserGateway& operator=(const BrowserGateway&) = delete;

    std::function<void()> onChange;

    // Starts the child, or ends it; nothing when it already is so.
    void setOn(bool on);
    const BrowserStatus& status() const { return status_; }

    // The longest first line read from the child; the rest of a longer one is dropped.
    static constexpr std::size_t lineLimit = 1024;

  private:
    void launch();
    void end();
    void readMore();
    void heard(std::string_view line);
    void reaped(int status);
    void ended();  // exited, and its output has ended
    void restartLater();
    void changed();

    const std::shared_ptr<SerialQueue> queue_;
    const Settings settings_;
    const PreSharedKey key_;

    bool on_ = false;
    BrowserStatus status_;
    std::shared_ptr<ChildProcess> process_;
    std::unique_ptr<asio::posix::stream_descriptor> output_;
    std::array<char, 512> chunk_{};
    std::string line_;  // the first line, until its line feed
    bool heardLine_ = false;
    std::optional<std::string> failedSentence_;
    // The child has ended once it has exited and its output has ended.
    std::optional<int> exitStatus_;
    bool outputEnded_ = false;
    std::uint64_t run_ = 0;  // which child the pending callbacks are about
    std::chrono::steady_clock::time_point lastStart_;
    Timer restart_;
    Timer lingering_;
};

}  // namespace kestrow
