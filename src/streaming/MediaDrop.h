#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/Bytes.h"
#include "base/SerialQueue.h"
#include "log/LineSummary.h"

namespace kestrow {

class Wire;

// Files for the simulator's photo library and URLs for it to open, from peers
// using "media". A file is written into a folder of its own (mode 700) under a
// name made here, with at most the extension of the peer's name (one of the
// image and video kinds), handed to the simulator, and removed with its folder
// afterwards, taken or not. What the simulator refuses is said to the sender in
// a `problem` message and in the log. The peer's name and URL reach the tools
// as one argument each, never as a path. A peer's later ping is echoed only once
// its drops before it are carried out or refused, so the echo is the proof that
// nothing more will be said about them.
//
// Held by DeviceInput alone, which outlives it with everything it lends; tool runs
// hold it weakly. Everything runs on the host queue, including its release.
class MediaDrop : public std::enable_shared_from_this<MediaDrop> {
  public:
    MediaDrop(std::shared_ptr<SerialQueue> queue, SerialQueue& tools, std::string udid,
              std::chrono::milliseconds refusalPeriod);
    MediaDrop(const MediaDrop&) = delete;
    MediaDrop& operator=(const MediaDrop&) = delete;

    void media(const std::shared_ptr<Wire>& wire, ByteView payload);
    void url(const std::shared_ptr<Wire>& wire, ByteView payload);
    // Runs `then` on the host queue at once, or, while drops of this peer are under
    // way, after them (and after what was deferred so before it).
    void whenCarriedOut(const Wire& wire, std::function<void()> then);

  private:
    // Identifies a peer among those under way; never dereferenced.
    using Sender = const Wire*;

    void refuse(const std::weak_ptr<Wire>& wire, const std::string& problem);
    void begin(Sender sender);
    void finished(Sender sender);

    const std::shared_ptr<SerialQueue> queue_;
    SerialQueue& tools_;
    const std::string udid_;
    std::uint64_t dropped_ = 0;  // makes each drop's folder name new
    // Drops and deferred echoes on the tools queue, by peer; none are kept at zero.
    std::map<Sender, std::size_t> underWay_;
    LineSummary lines_;
};

// The extension a dropped file is stored with: the name's own when it is one of
// the image and video kinds the simulator takes (lower-cased, with its dot),
// otherwise none.
std::string mediaExtension(const std::string& name);

}  // namespace kestrow
