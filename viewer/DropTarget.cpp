/*
 * Sorts what was dropped on a window into things to send or open and refusals worded for the user.
 * planDrop() only decides, by type and form; mediaOf() reads a planned file later and returns
 * either the message or the reason there is none.
 */
#include "viewer/DropTarget.h"

#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

#include <cerrno>

#include "base/SmallFile.h"

namespace kestrow::viewer {

namespace {

std::string nameOf(const std::filesystem::path& file) {
    return file.filename().string();
}

bool isMedia(const std::filesystem::path& file) {
    const QString type =
        QMimeDatabase().mimeTypeForFile(QString::fromStdString(file.string())).name();
    return type.startsWith("image/") || type.startsWith("video/");
}

// A local file becomes a file to send, another link a URL to open.
void plan(const QUrl& url, DropPlan& into) {
    if (url.isLocalFile()) {
        const std::filesystem::path file = url.toLocalFile().toStdString();
        if (isMedia(file)) {
            into.items.push_back(DroppedFile{file});
        } else {
            into.refused.push_back(nameOf(file) + " is not a picture or a video: not sent.");
        }
        return;
    }
    const std::string text = url.toString(QUrl::FullyEncoded).toStdString();
    if (isAbsoluteUrl(text)) {
        into.items.push_back(DroppedUrl{text});
    } else {
        into.refused.push_back("The dropped link is not an absolute URL: not opened.");
    }
}

}  // namespace

// A cheap test of the formats alone: planDrop() may still refuse all of it.
bool mayTake(const QMimeData& data) {
    return data.hasUrls() || data.hasText();
}

DropPlan planDrop(const QMimeData& data) {
    DropPlan planned;
    // URLs win over text, as a dragged link often carries both. Each is judged on its own, so one
    // refusal does not stop the others.
    if (data.hasUrls()) {
        for (const QUrl& url : data.urls()) plan(url, planned);
        return planned;
    }
    const std::string text = data.text().trimmed().toStdString();
    if (isAbsoluteUrl(text)) {
        // Goes through plan() so that a link given as text follows the same rules as a dragged
        // one.
        plan(QUrl(QString::fromStdString(text)), planned);
    } else {
        planned.refused.push_back("The dropped text is not a link: not sent.");
    }
    return planned;
}

std::variant<MediaMessage, std::string> mediaOf(const std::filesystem::path& file) {
    const std::string name = nameOf(file);
    // Checked before the subtraction below, which relies on a short name. The size counts bytes,
    // not characters.
    if (name.empty() || name.size() > largestMediaName)
        return name + ": a name of at most 255 bytes is needed: not sent.";
    // The message's length, the name and the bytes together.
    const std::size_t room = largestMediaPayload - 2 - name.size();
    int failure = 0;
    auto bytes = readSmallFile(file, room, &failure);
    if (!bytes) {
        if (failure == EFBIG) return name + " is larger than 32 MB: not sent.";
        return name + " could not be read: not sent.";
    }
    if (bytes->empty()) return name + " is empty: not sent.";
    return MediaMessage{name, Bytes(bytes->begin(), bytes->end())};
}

std::string sentNote(const Dropped& item) {
    if (const auto* file = std::get_if<DroppedFile>(&item))
        return "Sent " + nameOf(file->path) + " to the device's photos";
    return "Opened " + std::get<DroppedUrl>(item).url + " in the device";
}

}  // namespace kestrow::viewer
