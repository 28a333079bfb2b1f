/*
 * Puts SimBridge behind the HostBridge interface, so that the host can work without knowing the
 * concrete class. attach() builds the wrapper, which hands its calls on to the SimBridge it
 * contains and adds no state or checks of its own.
 */
#include "streaming/HostBridge.h"

#include "streaming/SimBridge.h"

namespace kestrow {

namespace {

class AttachedBridge final : public HostBridge {
public:
    explicit AttachedBridge(const std::string& udid) : bridge_(udid) {}

    const std::string& name() const override { return bridge_.name(); }
    const std::string& udid() const override { return bridge_.udid(); }
    std::pair<double, double> pixelSize() const override { return bridge_.pixelSize(); }

    bool selectScreenOfSize(double width, double height, std::uint32_t touchTarget) override {
        // The result must reach the caller, as false means that the earlier selection still
        // stands.
        return bridge_.selectScreenOfSize(width, height, touchTarget);
    }
    void startOnQueue(SerialQueue& queue,
                      std::function<void(std::shared_ptr<Surface>)> handler) override {
        bridge_.startOnQueue(queue, std::move(handler));
    }
    void stop() override { bridge_.stop(); }
    std::shared_ptr<Surface> currentSurface() const override { return bridge_.currentSurface(); }

    void touch(int phase, double x, double y) override { bridge_.touch(phase, x, y); }
    void button(std::int32_t button, bool down) override { bridge_.button(button, down); }
    void usage(std::uint32_t usage, std::uint32_t page, bool down) override {
        bridge_.usage(usage, page, down);
    }
    void turnCrown(double amount) override { bridge_.turnCrown(amount); }

private:
    // Held by value, so the simulator connection lives exactly as long as the wrapper.
    SimBridge bridge_;
};

}  // namespace

std::unique_ptr<HostBridge> HostBridge::attach(const std::string& udid) {
    // An exception from SimBridge's constructor leaves through here, and the caller gets no
    // bridge.
    return std::make_unique<AttachedBridge>(udid);
}

}  // namespace kestrow
