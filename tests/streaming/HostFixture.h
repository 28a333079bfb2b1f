#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Bytes.h"
#include "shared/Connection.h"
#include "shared/Hello.h"
#include "shared/Kind.h"
#include "streaming/EncodedSink.h"
#include "streaming/Host.h"
#include "streaming/HostBridge.h"
#include "streaming/MemoryPicture.h"
#include "streaming/PictureSink.h"

namespace kestrow::test {

// What the host did to the simulator, in order.
struct BridgeEvent {
    enum class Type { touch, button, usage, crown, contact } type;
    std::uint32_t identifier = 0;  // of a contact
    int phase = 0;
    double x = 0, y = 0;
    std::int32_t button = 0;
    std::uint32_t usage = 0, page = 0;
    bool down = false;
    double amount = 0;
    std::chrono::steady_clock::time_point at;
};

// A simulator with screens of the given pixel sizes (in display order) that
// records the input it gets. Its pictures are blank; update() stands for a change
// of the selected screen. Touched on the host's queue only.
class FakeBridge final : public HostBridge {
  public:
    explicit FakeBridge(std::vector<std::pair<int, int>> screens,
                        std::string udid = "5A1E0C1D-0000-4000-8000-000000000001");

    const std::string& name() const override { return name_; }
    const std::string& udid() const override { return udid_; }
    std::pair<double, double> pixelSize() const override;
    bool selectScreenOfSize(double width, double height, std::uint32_t touchTarget) override;
    void startOnQueue(SerialQueue& queue,
                      std::function<void(std::shared_ptr<const ScreenPicture>)> handler) override;
    void stop() override { handler_ = nullptr; }
    std::shared_ptr<const ScreenPicture> currentSurface() const override {
        return pictures_[selected_];
    }
    void touch(int phase, double x, double y) override;
    void button(std::int32_t button, bool down) override;
    void usage(std::uint32_t page, std::uint32_t usage, bool down) override;
    void touches(const std::vector<BridgeContact>& contacts) override;
    void turnCrown(double amount) override;

    // A new picture of the selected screen, delivered as the simulator would.
    void update();

    std::vector<BridgeEvent> events;
    std::uint32_t touchTarget = 0;
    std::size_t selected() const { return selected_; }

  private:
    std::string name_ = "Test Phone";
    std::string udid_;
    std::vector<std::shared_ptr<const MemoryPicture>> pictures_;
    std::size_t selected_ = 0;
    std::function<void(std::shared_ptr<const ScreenPicture>)> handler_;
};

// An encoder whose frames the test sees. Unless held, each encode finishes on the
// next turn of the queue with a 1000-byte frame, and a key frame with a config.
// The rig keeps every one it made, so a replaced one can still deliver as itself.
// Touched on the host's queue only.
class FakeEncoder final : public PictureSink, public std::enable_shared_from_this<FakeEncoder> {
  public:
    FakeEncoder(int width, int height, std::shared_ptr<SerialQueue> queue,
                std::weak_ptr<EncodedSink> sink)
        : width(width), height(height), queue_(std::move(queue)), sink_(std::move(sink)) {}

    void encode(std::shared_ptr<const ScreenPicture> picture, bool forceKeyframe) override;
    int inFlight() const override { return inFlight_; }
    double slowest() const override { return slowestMilliseconds; }
    void resetSlowest() override { slowestMilliseconds = 0; }

    // Finishes the oldest held frame.
    void finish();

    const int width, height;
    std::vector<bool> requests;      // forceKeyframe of each encode
    bool hold = false;               // frames stay in flight until finish()
    int configsToWithhold = 0;       // key frames that come out without their config
    double slowestMilliseconds = 0;  // what slowest() reports

  private:
    void emit(bool isKey);

    std::weak_ptr<SerialQueue> queue_;
    std::weak_ptr<EncodedSink> sink_;
    int inFlight_ = 0;
    std::deque<bool> waiting_;  // held frames, oldest first: whether each is a key frame
};

// The headset's end of one connection, in the host's process: whatever the Wire
// sends is decoded into messages; what the test sends arrives as frames. The
// version handshake is answered on its own. Touched on the host's queue only.
class FakeConnection final : public Connection,
                             public std::enable_shared_from_this<FakeConnection> {
  public:
    // version: what the headset says in its version message.
    explicit FakeConnection(const std::string& version = "2 headset-test");

    void setStateHandler(StateHandler handler) override { stateHandler_ = std::move(handler); }
    void start(SerialQueue& queue) override;
    void receive(std::size_t length, ReceiveHandler handler) override;
    void send(Message message, SendHandler handler) override;
    void cancel() override;
    std::optional<NetworkPath> currentPath() const override { return std::nullopt; }
    std::string remoteEndpoint() const override { return "127.0.0.1:49152"; }

    // The headset sends a message, or ends its stream.
    void peerSends(Kind kind, ByteView payload);
    void peerEnds();
    // Sends stay unfinished (the network is behind) until released.
    void holdSends(bool hold);
    // Sends handed over whose completion has not run yet.
    std::size_t unfinishedSends() const { return held_.size() + completing_; }

    // Messages from the host after the version, oldest first.
    std::vector<std::pair<Kind, Bytes>> messages;
    std::vector<Kind> kinds() const;
    bool cancelled = false;

  private:
    void deliver();

    SerialQueue* queue_ = nullptr;
    StateHandler stateHandler_;
    Bytes inbound_;
    bool ended_ = false;
    std::optional<std::pair<std::size_t, ReceiveHandler>> reading_;
    bool holding_ = false;
    std::vector<std::pair<Bytes, SendHandler>> held_;
    std::size_t completing_ = 0;  // completions posted, not yet run
};

// A Host for a fake simulator and encoder, started, with its service in the
// test's own registry. Most times are long, so that nothing fires unasked.
struct HostRig {
    struct Options {
        std::vector<std::pair<int, int>> screens = {{1179, 2556}};
        std::vector<Display> displays = {Display::ofSize(1179, 2556)};
        std::string model = "iPhone-16-Pro";
        HostSettings settings = quiet();
    };
    static HostSettings quiet();

    HostRig() : HostRig(Options()) {}
    explicit HostRig(Options options);
    ~HostRig();

    // Runs work on the host's queue and returns its result.
    template <class F>
    auto sync(F work) {
        return host->queue()->sync(std::move(work));
    }

    // A connection that has finished its handshake with the host and got its hello:
    // the headset app's by default, which names no features.
    std::shared_ptr<FakeConnection> connect(const std::string& version = "2 headset-test");
    // A connection that named the viewers feature.
    std::shared_ptr<FakeConnection> connectViewer();
    // Waits until the connection has received count messages.
    bool received(const std::shared_ptr<FakeConnection>& connection, std::size_t count);
    // Waits until a timer of delay, set now on the host's queue, has fired: every
    // timer of the host that was due sooner has run by then, so what it would have
    // done has happened.
    bool timersDueWithin(std::chrono::milliseconds delay);
    std::vector<Kind> kinds(const std::shared_ptr<FakeConnection>& connection);
    std::vector<BridgeEvent> events();
    std::shared_ptr<FakeEncoder> encoder();  // the newest one
    std::vector<bool> requests();            // the newest encoder's

    std::shared_ptr<Host> host;
    FakeBridge* bridge = nullptr;  // owned by the host
    std::vector<std::shared_ptr<FakeEncoder>> encoders;
    int encoderFailures = 0;  // encoders still to fail at creation; set on the host's queue
    std::vector<std::string> listenerFailures;  // reported to the owner, on the host's queue
};

Hello helloOf(const Bytes& payload);
// Big-endian 32-bit floats, as control payloads carry them.
Bytes floatBytes(std::initializer_list<float> values);
// A touch message's payload: the phase, then x and y.
Bytes touchPayload(TouchPhase phase, float x, float y);

}  // namespace kestrow::test
