#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/RefusalSummary.h"
#include "app/Xcrun.h"
#include "platform/SerialQueue.h"
#include "platform/Timer.h"
#include "shared/Bytes.h"
#include "shared/Kind.h"
#include "shared/SimButton.h"
#include "shared/SimOrientation.h"
#include "shared/TlsSettings.h"
#include "shared/Wire.h"
#include "streaming/Display.h"
#include "streaming/DuoHelper.h"
#include "streaming/HostBridge.h"
#include "streaming/HostEncoder.h"
#include "streaming/TouchPhase.h"

namespace kestrow {

class Announcer;
class Connection;
class Surface;
class TransportListener;

// Times the host keeps; tests shorten them.
struct HostSettings {
    std::chrono::milliseconds settleDelay{150};    // one more picture after the last change
    std::chrono::milliseconds keyframeRetry{250};  // redraw while a configuration is owed
    std::chrono::milliseconds statisticsPeriod{2000};
    std::chrono::milliseconds minimumTouch{60};   // a quicker tap is held this long
    Seconds orientationLimit{20};                 // the device control tool's rotation
    std::chrono::milliseconds hingeRecheck{800};  // screen check after the last hinge report
    std::chrono::milliseconds hingeReset{2000};   // "angle 0" after a repaired input daemon
    std::chrono::milliseconds screenCheckFirst{1000};
    std::chrono::milliseconds screenCheckPeriod{4000};
    std::chrono::milliseconds refusalPeriod{10000};  // connections ended before pairing: one sum each
    WireSettings wire;
    std::shared_ptr<Announcer> announcer;  // none: Announcer::standard()
    HostEncoder::Factory makeEncoder = HostEncoder::create;
    std::filesystem::path agent = DuoHelper::defaultAgent();  // the posture agent's program
};

// Streams one simulator to one headset at a time: announces the service
// "_kestrow._tcp" named after the simulator's UDID, greets each headset with the
// screen's size, streams the screen as H.264 (config, then frames) while holding
// back when the encoder or the network is behind, and turns the headset's control
// messages into simulator input, partly through the posture agent of a foldable.
//
// All state lives on queue() ("host"); blocking tool runs go to a second queue
// ("tools") and come back. Every operation below is called on queue(), and the
// Host is released there too (it owns the queue's listener and connections):
//   auto queue = host->queue(); queue->sync([&] { host.reset(); });
class Host : public std::enable_shared_from_this<Host> {
public:
    using Settings = HostSettings;

    // What the statistics line reports for the current period.
    struct Statistics {
        int sent = 0;
        int skippedByEncoder = 0;
        int skippedByNetwork = 0;
        std::int64_t bytes = 0;
        float roundTrip = 0;
    };

    // Creates the listener, picks the display to stream (the first active one,
    // else the first; displays is not empty), selects its screen and creates its
    // encoder. Throws kestrow::Error: the listener's, "Screen <id> has no picture",
    // or the encoder's.
    static std::shared_ptr<Host> create(std::unique_ptr<HostBridge> bridge, std::string model,
                                        std::vector<Display> displays, const PreSharedKey& key,
                                        Settings settings = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    std::shared_ptr<SerialQueue> queue() const { return queue_; }

    // Announces the service, listens, watches the screen and starts the statistics. Once.
    void start();
    // A new headset connection; it becomes the client once its handshake is done,
    // replacing the one before.
    void accept(std::shared_ptr<Connection> connection);
    // Sends the hello and starts the picture with a key frame.
    void greet(Wire& wire);

    // The frame pipeline.
    // Makes display the streamed screen with a fresh encoder. Throws kestrow::Error.
    void show(const Display& display);
    // The video's width and height for the current display: even, and scaled to
    // 12 pixels per millimetre above 3.6 megapixels.
    std::pair<int, int> videoSize() const;
    void watchScreen();
    // One encode attempt for a picture; a settle draw does not put off the settle.
    void draw(std::shared_ptr<Surface> surface, bool isSettle);
    // Asks the device control tool which display is active, off this queue, and
    // switches to it when it changed.
    void checkScreen();
    // The statistics timer's work: logs the period's line when it has something to
    // say, and starts the next period.
    void reportStatistics();
    static std::string statisticsLine(const Statistics& statistics, double slowestEncode,
                                      std::chrono::milliseconds period);

    // Input.
    void touch(TouchPhase phase, double x, double y);
    void press(SimButton button, bool pressed);
    void turnTo(SimOrientation orientation);
    // Starts the posture agent; reset sends it "angle 0" after a while.
    void startDuo(bool reset);
    // Tells the client the last hinge angle the posture agent reported.
    void sendHinge();

    const Display& display() const { return display_; }
    Statistics statistics() const { return statistics_; }
    bool hasClient() const { return client_ != nullptr; }

private:
    Host(std::unique_ptr<HostBridge> bridge, std::string model, Settings settings);
    void setUp(std::vector<Display> displays, const PreSharedKey& key);

    // Connections.
    void connected(const std::shared_ptr<Wire>& wire, const std::string& remote);
    // paired: the connection got through the handshake at some point.
    void disconnected(const std::shared_ptr<Wire>& wire, const std::string& reason, bool paired);
    void dispatch(Wire& wire, Kind kind, ByteView payload);

    // The frame pipeline.
    void encoded(std::uint64_t generation, std::optional<HostEncoder::Payload> config,
                 HostEncoder::Payload frame);
    void drawCurrent();
    void screenChecked(std::optional<Display> active);

    // Input.
    void send(TouchPhase phase, double x, double y);
    void lift();
    void sendOrientation(SimOrientation orientation);
    void orientationSent(SimOrientation orientation, const XcrunResult& result);
    void hingeReported(float degrees);
    bool isWatch() const;

    // Declared in this order so that the queues outlive everything that runs on them.
    const std::shared_ptr<SerialQueue> queue_;
    std::unique_ptr<SerialQueue> tools_;
    const Settings settings_;

    std::unique_ptr<HostBridge> bridge_;
    std::string model_;
    std::shared_ptr<TransportListener> listener_;
    Display display_;
    std::unique_ptr<HostEncoder> encoder_;
    std::uint64_t encoderGeneration_ = 0;  // tells outputs of replaced encoders apart
    std::shared_ptr<Wire> client_;
    bool needsKeyframe_ = true;
    Timer settle_;
    std::optional<Timer> keyframeRetry_;
    Statistics statistics_;
    bool touchIsDown_ = false;
    std::chrono::steady_clock::time_point touchStart_ = std::chrono::steady_clock::now();
    std::optional<Timer> lifting_;
    std::pair<double, double> lastTouch_{0.5, 0.5};
    std::set<SimButton> held_;
    Timer statsTimer_;
    std::shared_ptr<DuoHelper> duo_;
    Timer recheck_;
    Timer hingeResetTimer_;
    float hinge_ = 0;
    bool isCheckingScreen_ = false;
    Timer screenTimer_;
    std::optional<SimOrientation> wantedOrientation_;
    bool hasTwoScreens_ = false;
    RefusalSummary refusals_;
};

}  // namespace kestrow
