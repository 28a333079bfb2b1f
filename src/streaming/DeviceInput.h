#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/Bytes.h"
#include "base/SerialQueue.h"
#include "base/Timer.h"
#include "log/LineSummary.h"
#include "shared/Kind.h"
#include "streaming/ClipboardWatch.h"
#include "streaming/HostBridge.h"
#include "streaming/HostSettings.h"
#include "streaming/MediaDrop.h"

namespace kestrow {

class Wire;

// The input that features add, from a peer that named them: typing (text and
// keys), several fingers at once, the pasteboard (ClipboardWatch), and files and
// URLs (MediaDrop). Text a US keyboard types
// goes in as keyboard usages; the rest is put on the simulator's pasteboard and pasted with
// Command-V, and the pasteboard gets back what it held. Everything a peer typed goes in in the
// order it came, a paste included.
//
// Held by Host alone, which outlives it with everything it lends; tool runs hold
// it weakly. Everything runs on the host queue, including its release.
class DeviceInput : public std::enable_shared_from_this<DeviceInput> {
  public:
    DeviceInput(std::shared_ptr<SerialQueue> queue, SerialQueue& tools, HostBridge& bridge,
                const HostSettings& settings);
    DeviceInput(const DeviceInput&) = delete;
    DeviceInput& operator=(const DeviceInput&) = delete;

    // A message of a feature kind (16 up) the Wire took from a peer.
    void dispatch(Wire& wire, Kind kind, ByteView payload);
    // Runs `then` once what this peer sent before for the simulator's tools (files,
    // URLs) is carried out or refused: at once when nothing is under way.
    void whenCarriedOut(const Wire& wire, std::function<void()> then);
    // A peer got through its handshake, or went.
    void joined(const std::shared_ptr<Wire>& wire);
    void left(const std::shared_ptr<Wire>& wire);

  private:
    using Strokes = std::vector<std::pair<std::uint8_t, bool>>;  // usage, down
    struct Paste {
        std::string text;
    };
    using Step = std::variant<Strokes, Paste>;

    void type(const std::string& text);
    void key(ByteView payload);
    void touches(ByteView payload);
    // Lifts every contact still down, where it was last.
    void liftContacts();
    void enqueue(Step step);
    void advance();
    void paste(std::string text);
    void pasted(std::string held);

    const std::shared_ptr<SerialQueue> queue_;
    SerialQueue& tools_;
    HostBridge& bridge_;
    const HostSettings& settings_;

    const std::shared_ptr<ClipboardWatch> clipboard_;
    const std::shared_ptr<MediaDrop> media_;
    std::map<std::uint32_t, BridgeContact> down_;  // contacts in touch, by identifier
    std::deque<Step> steps_;
    bool pasting_ = false;  // a paste's tool runs are under way; later steps wait
    Timer settling_;
    LineSummary lines_;  // refused input, which a peer may send as often as it likes
};

}  // namespace kestrow
