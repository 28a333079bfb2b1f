#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "client/RoundTrip.h"
#include "client/Session.h"
#include "client/StreamDecoding.h"
#include "shared/Hello.h"

namespace kestrow::client {

class Picture;

// A headset's end of one stream: connects to a streaming host, decodes its video
// (on this queue), measures the round trip with pings and the stream with a
// statistics line every period, and carries what the owner sends. Hellos, pictures
// and hinge angles go to the owner as they come. A message it cannot use is
// skipped and counted, and the first of each kind is reported; the stream goes
// on. Everything runs on the queue given, the handlers too.
class StreamReceiver : public std::enable_shared_from_this<StreamReceiver> {
  public:
    struct Handlers {
        std::function<void()> ready;  // the handshake succeeded; pings and statistics run
        std::function<void(const Hello&)> hello;
        std::function<void(std::shared_ptr<const Picture>)> picture;
        std::function<void(float)> hinge;  // every angle the host reports
        // What the first skipped message of a kind was ("a frame before any config").
        std::function<void(const std::string&)> problem;
        std::function<void(const std::string&)> statistics;  // a line every period
        std::function<void(const StreamStatistics::Period&)> figures =
            nullptr;  // the same period's figures
        // What the host could not carry out (a dropped file it refused).
        std::function<void(const std::string&)> refused = nullptr;
        std::function<void(const std::string&)> clipboard = nullptr;  // the simulator's pasteboard
        std::function<void()> confirmed;                              // after confirm()
        std::function<void(const Ending&)> ended;  // once, unless the owner closed it
        // Every config and frame as it arrives, before it is decoded (a recording).
        std::function<void(Kind, ByteView)> video = nullptr;
    };
    struct Settings {
        std::chrono::milliseconds pingPeriod{1000};
        Duration statisticsPeriod = std::chrono::seconds(1);  // zero: no statistics lines
    };

    StreamReceiver(SerialQueue& queue, SessionSetup setup, Settings settings, Handlers handlers);
    StreamReceiver(const StreamReceiver&) = delete;
    StreamReceiver& operator=(const StreamReceiver&) = delete;

    void start();
    void send(Kind kind, ByteView payload);
    // Whether both ends named the feature (false before the handshake).
    bool uses(std::string_view feature) const;
    // Stops the periodic pings and sends one more: `confirmed` runs once every ping
    // is back, when the host has taken everything sent before it.
    void confirm();
    // Ends the connection; `ended` is not called and no more news comes.
    void close();

  private:
    void ready();
    void message(Kind kind, ByteView payload);
    void hello(ByteView payload);
    void config(ByteView payload);
    void frame(ByteView payload);
    void ping(ByteView payload);
    void hinge(ByteView payload);
    void skip(const std::string& kind, const std::string& what);
    void statistics();
    void sendPing();
    void stopTimers();

    SerialQueue& queue_;
    SessionSetup setup_;
    Settings settings_;
    Handlers handlers_;
    std::shared_ptr<Session> session_;
    StreamDecoding decoding_;
    RoundTrip roundTrip_;
    std::set<std::string> reported_;  // kinds of skipped message already reported
    std::chrono::steady_clock::time_point periodStart_;
    Timer pingTimer_;
    Timer statisticsTimer_;
    bool confirming_ = false;  // the ping that confirms what was sent is out
    bool closed_ = false;
};

}  // namespace kestrow::client
