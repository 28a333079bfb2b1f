#include "streaming/MediaDrop.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <system_error>

#include "log/Log.h"
#include "platform/NewFile.h"
#include "shared/DeviceInputMessages.h"
#include "shared/Printable.h"
#include "shared/Wire.h"
#include "xcode/XcodeTools.h"

namespace kestrow {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 9> mediaKinds = {".png", ".jpg", ".jpeg", ".heic", ".gif",
                                                        ".mov", ".mp4", ".m4v",  ".webp"};

// A folder of this user's own, made new for one file: never one that was there.
std::optional<fs::path> newPrivateFolder(const std::string& udid, std::uint64_t& counter) {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) return std::nullopt;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder = base / ("kestrow-media-" + udid + "-" + std::to_string(++counter));
        if (fs::create_directory(folder, error)) {
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
            if (!error) return folder;
            fs::remove(folder, error);
            return std::nullopt;
        }
        if (error && error != std::errc::file_exists) return std::nullopt;
    }
    return std::nullopt;
}

bool writeFile(const fs::path& file, const Bytes& bytes) {
    if (createNewFile(file) != 0) return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out.flush());
}

std::string firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    return line.empty() ? "no reason given" : line;
}

}  // namespace

std::string mediaExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return "";
    std::string extension = name.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool known =
        std::find(mediaKinds.begin(), mediaKinds.end(), extension) != mediaKinds.end();
    return known ? extension : "";
}

MediaDrop::MediaDrop(std::shared_ptr<SerialQueue> queue, SerialQueue& tools, std::string udid,
                     std::chrono::milliseconds refusalPeriod)
    : queue_(std::move(queue)),
      tools_(tools),
      udid_(std::move(udid)),
      lines_(*queue_, refusalPeriod) {}

void MediaDrop::media(const std::shared_ptr<Wire>& wire, ByteView payload) {
    queue_->assertCurrent();
    auto message = MediaMessage::decode(payload);
    if (!message) {
        refuse(wire, "The file was not sent whole: nothing was added to the photo library");
        return;
    }
    const std::uint64_t first = dropped_;
    dropped_ += 100;  // the names the tools queue may try for this drop
    begin(wire.get());
    tools_.post([weak = weak_from_this(), queue = queue_, udid = udid_, first, key = wire.get(),
                 sender = std::weak_ptr<Wire>(wire), message = std::move(*message)]() mutable {
        std::uint64_t counter = first;
        std::optional<std::string> problem;
        if (auto folder = newPrivateFolder(udid, counter)) {
            const fs::path file = *folder / ("drop" + mediaExtension(message.name));
            if (!writeFile(file, message.bytes)) {
                problem = "Could not keep the file for the simulator";
            } else if (XcrunResult added = simctl::addmedia(udid, file).run(); added.error) {
                problem = "The simulator did not take " + printable(message.name) + ": " +
                          firstLine(*added.error);
            }
            std::error_code ignored;
            fs::remove_all(*folder, ignored);
        } else {
            problem = "Could not make a private folder for the file";
        }
        if (!problem) log("Added " + printable(message.name) + " to the photo library");
        queue->post([weak, key, sender, problem = std::move(problem)] {
            auto drop = weak.lock();
            if (!drop) return;
            if (problem) drop->refuse(sender, *problem);
            drop->finished(key);
        });
    });
}

void MediaDrop::url(const std::shared_ptr<Wire>& wire, ByteView payload) {
    queue_->assertCurrent();
    auto message = UrlMessage::decode(payload);
    if (!message) {
        refuse(wire, "Not opened: not an absolute URL with a scheme");
        return;
    }
    begin(wire.get());
    tools_.post([weak = weak_from_this(), queue = queue_, key = wire.get(),
                 sender = std::weak_ptr<Wire>(wire), call = simctl::openurl(udid_, message->url)] {
        XcrunResult opened = call.run();
        std::optional<std::string> problem;
        if (opened.error)
            problem = "The simulator did not open the URL: " + firstLine(*opened.error);
        queue->post([weak, key, sender, problem = std::move(problem)] {
            auto drop = weak.lock();
            if (!drop) return;
            if (problem) drop->refuse(sender, *problem);
            drop->finished(key);
        });
    });
}

void MediaDrop::whenCarriedOut(const Wire& wire, std::function<void()> then) {
    queue_->assertCurrent();
    const Sender key = &wire;
    if (!underWay_.contains(key)) {
        then();
        return;
    }
    // The tools queue runs in order: this comes back after every drop before it.
    begin(key);
    tools_.post([weak = weak_from_this(), queue = queue_, key, then = std::move(then)]() mutable {
        queue->post([weak, key, then = std::move(then)] {
            auto drop = weak.lock();
            if (!drop) return;
            drop->finished(key);
            then();
        });
    });
}

void MediaDrop::begin(Sender sender) {
    queue_->assertCurrent();
    ++underWay_[sender];
}

void MediaDrop::finished(Sender sender) {
    queue_->assertCurrent();
    auto entry = underWay_.find(sender);
    if (entry != underWay_.end() && --entry->second == 0) underWay_.erase(entry);
}

void MediaDrop::refuse(const std::weak_ptr<Wire>& wire, const std::string& problem) {
    queue_->assertCurrent();
    lines_.add("media refused", problem);
    if (auto sender = wire.lock()) {
        const std::string text = ProblemMessage::decode(toBytes(problem))
                                     ? problem
                                     : std::string("The simulator refused what was sent");
        sender->send(Kind::problem, ProblemMessage{text}.encode());
    }
}

}  // namespace kestrow
