#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "shared/DeviceInputMessages.h"

class QMimeData;

namespace kestrow::viewer {

// What a drop onto a stream window gives the device, for a host that takes
// media: pictures and videos (by their MIME type, from the name and the first
// bytes) for its photos, and links (a URI list's that are not local files, or a
// text that is an absolute URL with a scheme) to open. Everything else is said.
struct DroppedFile {
    std::filesystem::path path;
};
struct DroppedUrl {
    std::string url;
};
using Dropped = std::variant<DroppedFile, DroppedUrl>;

struct DropPlan {
    std::vector<Dropped> items;        // in the drop's order
    std::vector<std::string> refused;  // notes: what is not sent, and why
};

// Whether the drop holds anything worth reading (files, links or text).
bool mayTake(const QMimeData& data);
DropPlan planDrop(const QMimeData& data);

// The file as a media message (its name and bytes), or the note that says why it
// is not sent: it is empty, unreadable, or larger than a media message takes.
std::variant<MediaMessage, std::string> mediaOf(const std::filesystem::path& file);

// What the window says once it sent an item.
std::string sentNote(const Dropped& item);

}  // namespace kestrow::viewer
