#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "client/RoundTrip.h"
#include "client/Session.h"
#include "headset/InputCommand.h"
#include "headset/InputSender.h"

namespace kestrow::headset {

// One input command from the command line: connect, send its messages at their
// times, then make sure the host has taken them before leaving. The host answers
// a ping only after everything sent before it (a file or URL once the simulator
// took or refused it), so its echo is that proof; a refusal said before it makes
// the command fail.
class OneShot : public std::enable_shared_from_this<OneShot> {
  public:
    struct Settings {
        std::chrono::milliseconds confirmLimit{5000};  // for the ping's echo
        // For a file or URL: the simulator's tools take up to a minute for one.
        std::chrono::milliseconds toolsConfirmLimit{65000};
    };

    OneShot(SerialQueue& queue, client::SessionSetup setup, InputCommand command, Settings settings,
            std::function<void(int)> finish);

    void start();
    // Interrupted by the user before the host confirmed.
    void stop();

  private:
    void ready();
    void confirm();
    void message(Kind kind, ByteView payload);
    void end(int status);

    SerialQueue& queue_;
    client::SessionSetup setup_;
    InputCommand command_;
    std::function<void(int)> finish_;
    Settings settings_;
    std::shared_ptr<client::Session> session_;
    std::shared_ptr<InputSender> sender_;
    client::RoundTrip roundTrip_;
    bool confirming_ = false;
    bool byTools_ = false;  // the command waits for the simulator's tools
    bool refused_ = false;  // the host said it did not carry the input out
    Timer confirmTimer_;
    bool ended_ = false;
};

}  // namespace kestrow::headset
